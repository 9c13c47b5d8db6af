// The configuration file's bytes: what is written, what each layout key
// reads, and the files that are refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ConfigFile.h"
#include "records/CommonVars.h"
#include "tests/app/ConfigBytes.h"

using namespace apptest;

namespace {

using Programs = std::vector<PrgsData>;

// A program record with values of its own in every field.
PrgsData numbered_program(int n) {
    PrgsData p;
    p.set_datafield_value(p.id_descr, "PRG " + std::to_string(n));
    p.set_datafield_value(p.id_tqtarg, std::int64_t{10000 * n + 1});
    p.set_datafield_value(p.id_tqmin, std::int64_t{5000 * n});
    p.set_datafield_value(p.id_tqmax, std::int64_t{20000 * n + 3});
    // The remainders keep tolerance and screws to two digits for all 200 programs: program 200
    // gets tolerance 0 and 2 screws, program 99 gets 99 and 0.
    p.set_datafield_value(p.id_tol, std::int64_t{n % 100});
    p.set_datafield_value(p.id_screws, std::int64_t{n % 99});
    p.set_datafield_value(p.id_barcode, "BC" + std::to_string(n));
    p.set_datafield_value(p.id_trigger_lvl, std::int64_t{777 + n});
    // Dock 2, substitute units 1 and auto trigger off differ from the 1, 0 and on expected after
    // reading a key-4 file, so values carried over from these records would show there.
    p.set_datafield_value(p.id_dock, std::int64_t{2});
    p.set_datafield_value(p.id_substitute_units, std::int64_t{1});
    p.set_datafield_value(p.id_auto_trigger, false);
    return p;
}

// Index i holds program i + 1, so a program's descriptive text and numbers tell which place it was
// written to or read from.
Programs numbered_programs() {
    Programs v;
    for (int i = 1; i <= PRGS_NUM; ++i) v.push_back(numbered_program(i));
    return v;
}

// Settings that decode accepts. Language 5 and reset type 2 lie just below the 6 and 3 that the
// refusal test patches in, and passcode 4321 is the text that test searches the error messages
// for.
SettingsData some_settings() {
    SettingsData s;
    s.set_datafield_value(s.id_tqmode, true);
    s.set_datafield_value(s.id_unit, std::int64_t{1});
    s.set_datafield_value(s.id_language, std::int64_t{5});
    s.set_datafield_value(s.id_resettype, std::int64_t{2});
    s.set_datafield_value(s.id_barcode_mode, std::int64_t{1});
    s.set_datafield_value(s.id_passcode_on, true);
    s.set_datafield_value(s.id_passcode, std::int64_t{4321});
    s.set_datafield_value(s.id_prgcurr, std::int64_t{7});
    s.set_datafield_value(s.id_blockonusbmissing, true);
    return s;
}

TEST(ConfigFile, WrittenFileHasKeyFiveAndReadsBackAsItWas) {
    const SettingsData s = some_settings();
    const Programs p = numbered_programs();
    const Bytes file = config_file::encode(s, p);
    // 2 key bytes, 29 of settings and 200 programs of 84 bytes make 16831. Program 200 therefore
    // starts at 31 + 199 x 84 = 16747.
    ASSERT_EQ(file.size(), 16831u);
    EXPECT_EQ(file[0], 0x05);
    EXPECT_EQ(file[1], 0x00);
    EXPECT_EQ(Bytes(file.begin() + 2, file.end()), config_file::image(s, p));
    EXPECT_EQ(file[25], 7) << "current program at offset 25";
    EXPECT_EQ(file[31], 'P') << "program 1 at offset 31";
    EXPECT_EQ(file[16747], 'P') << "program 200 at offset 16747";

    // Decoding starts from default settings and programs, so what was set above can only come back
    // out of the file. Encoding the result again then compares every stored byte at once, without
    // naming the fields.
    config_file::Decoded d = config_file::decode(file, SettingsData{}, Programs(PRGS_NUM));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.key, 5);
    EXPECT_EQ(config_file::encode(d.settings, d.programs), file);
    EXPECT_EQ(d.programs[199].get_datafield_text(d.programs[199].id_descr), "PRG 200");
}

TEST(ConfigFile, OlderKeysReadWhatTheyHoldAndKeepTheRest) {
    SettingsData current;
    current.set_datafield_value(current.id_blockonusbmissing, true);
    current.set_datafield_value(current.id_dockenable_on, true);
    current.set_datafield_value(current.id_td_serial, "SN-KEEP");
    const Programs before = numbered_programs();

    // Both sizes start with 29 bytes of key and settings: 29 + 200 x 81 = 16229 and 29 + 64 x 84 =
    // 5405.
    struct Row {
        int key, count, size;
        std::size_t file_size;
    } rows[] = {{4, 200, 81, 16229}, {3, 64, 84, 5405}};
    for (const Row& row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key));
        const Bytes file = older_file(row.key, row.count, row.size, 2, 3);
        ASSERT_EQ(file.size(), row.file_size);
        config_file::Decoded d = config_file::decode(file, current, before);
        ASSERT_TRUE(d.ok()) << d.error;
        const SettingsData& s = d.settings;
        EXPECT_EQ(s.get_datafield_int(s.id_keycode), row.key);
        EXPECT_TRUE(s.get_datafield_bool(s.id_tqmode));
        EXPECT_EQ(s.get_datafield_int(s.id_unit), 2);
        EXPECT_EQ(s.get_datafield_int(s.id_prgcurr), 3);
        EXPECT_TRUE(s.get_datafield_bool(s.id_blockonusbmissing)) << "not in the file: kept";
        EXPECT_TRUE(s.get_datafield_bool(s.id_dockenable_on)) << "not in the file: kept";
        EXPECT_EQ(s.get_datafield_text(s.id_td_serial), "SN-KEEP") << "never in a file";
        // The first and the last program the file holds. A wrong record size would leave program 1
        // right but shift the last one, whose target would then not be k x 1000000.
        for (int k : {1, row.count}) {
            const PrgsData& p = d.programs[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(p.get_datafield_int(p.id_tqtarg), k * 1000000) << "program " << k;
            EXPECT_EQ(p.get_datafield_text(p.id_descr), "P");
        }
        const PrgsData& first = d.programs[0];
        // A program read from a key-4 file gets fixed values for these three fields. They are not
        // kept from `before`, where they are 2, 1 and false.
        if (row.key == 4) {
            EXPECT_EQ(first.get_datafield_int(first.id_dock), 1);
            EXPECT_EQ(first.get_datafield_int(first.id_substitute_units), 0);
            EXPECT_TRUE(first.get_datafield_bool(first.id_auto_trigger));
        } else {
            // Index 64 is the first program past the 64 in the file and index 199 the last of all;
            // both must equal the whole record passed in.
            EXPECT_EQ(d.programs[64], before[64]) << "program 65 is not in a key-3 file";
            EXPECT_EQ(d.programs[199], before[199]);
        }
    }
}

TEST(ConfigFile, FilesThatDoNotMatchTheirKeyOrHoldImpossibleValuesAreRefused) {
    const Bytes good = config_file::encode(some_settings(), numbered_programs());
    // Each patched file differs from an accepted one in a single four-byte value, so the refusal
    // can only come from that value.
    const auto with = [&](std::size_t at, std::uint32_t v) { return with_u32(good, at, v); };
    // The key alone decides the expected size: these 16831 bytes would be right for key 5, but key
    // 4 needs 16229.
    Bytes key4_with_key5_size = good;
    key4_with_key5_size[0] = 4;
    struct Row {
        const char* what;
        Bytes file;
        const char* error_has;
    } rows[] = {
        {"empty", {}, "no layout key"},
        {"one byte short", Bytes(good.begin(), good.end() - 1), "needs 16831"},
        {"one byte long", one_byte_longer(good), "needs 16831"},
        {"key 4 with the size of key 5", key4_with_key5_size, "needs 16229"},
        {"display unit 5", with(4, 5), "display unit 5"},
        {"language 6", with(8, 6), "language 6"},
        {"reset type 3", with(12, 3), "reset type 3"},
        {"barcode mode 3", with(16, 3), "barcode mode 3"},
        {"current program 0", with(25, 0), "current program 0"},
        {"current program 201", with(25, 201), "current program 201"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        config_file::Decoded d = config_file::decode(row.file, SettingsData{}, Programs(PRGS_NUM));
        EXPECT_FALSE(d.ok());
        EXPECT_NE(d.error.find(row.error_has), std::string::npos) << d.error;
        // Every non-empty file here is made from settings with passcode 4321, so a message quoting
        // it would be caught.
        EXPECT_EQ(d.error.find("4321"), std::string::npos) << "the passcode is never shown";
        EXPECT_EQ(d.error.find("43210"), std::string::npos);
    }
}

TEST(ConfigFile, AnyPasscodeItsFieldHoldsIsReadAndWrittenBack) {
    const Bytes good = config_file::encode(some_settings(), numbered_programs());
    // The passcode is four bytes at offset 21 and has no refused range. 4294967295 is the largest
    // they hold and would turn into -1 if read as a signed 32-bit number.
    for (std::uint32_t passcode : {0u, 12345u, 4294967295u}) {
        SCOPED_TRACE(passcode);
        const Bytes file = with_u32(good, 21, passcode);
        config_file::Decoded d = config_file::decode(file, SettingsData{}, Programs(PRGS_NUM));
        ASSERT_TRUE(d.ok()) << "refused: " << d.error;
        EXPECT_EQ(d.settings.get_datafield_int(d.settings.id_passcode), passcode);
        EXPECT_EQ(config_file::encode(d.settings, d.programs), file);
    }
}

TEST(ConfigFile, SizesFollowTheKey) {
    const std::pair<int, std::size_t> rows[] = {{0, 16829}, {1, 16829}, {3, 5405},    {4, 16229},
                                                {5, 16831}, {6, 16831}, {0xFFFF, 16831}};
    // Keys above 5, up to the largest two bytes hold, take the size of key 5 and are not rejected
    // here.
    for (const auto& [key, size] : rows) EXPECT_EQ(config_file::file_size(key), size) << "key " << key;
}

TEST(ConfigFile, ValueThatDoesNotFitCannotBeWritten) {
    Programs p = numbered_programs();
    // 500000 x 10000 is 5000000000, above the 4294967295 that four bytes hold. The record itself
    // takes the value; the error must come from encode. The 64-bit operand keeps the product from
    // overflowing an int.
    p[4].set_datafield_value(p[4].id_tqtarg, std::int64_t{500000} * 10000);
    EXPECT_THROW(config_file::encode(SettingsData{}, p), PackError);
}

}  // namespace
