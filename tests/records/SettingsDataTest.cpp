/*
 * Checks the settings record, whose reader expects a two-byte layout key ahead of the settings
 * part, while the writer appends the part alone and leaves the key to the caller. The key decides
 * whether the last two flags are read. Reads return the index after the record, or -1 with the
 * object unchanged, and a value that does not fit makes the write throw. Fields describing the
 * tool are not part of the record and must survive a read.
 */
#include "records/SettingsData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 29-byte settings part without its key. Tests add the key through with_key, or cut off the
// last two bytes to get the shorter layout.
const Bytes kDefaultSettings = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

// Puts the key in front as two bytes, low byte first. The body is taken by value, so the shared
// default array stays unchanged.
Bytes with_key(std::uint8_t key, Bytes body) {
    body.insert(body.begin(), {key, 0x00});
    return body;
}

// Both flags are on here and zero in the default bytes, so after a read a flag that is still on
// was not taken from the array.
SettingsData flags_on() {
    SettingsData s;
    s.set_datafield_value(s.id_blockonusbmissing, true);
    s.set_datafield_value(s.id_dockenable_on, true);
    return s;
}

TEST(SettingsData, DefaultRecordWritesTheKnownBytes) {
    Bytes out;
    SettingsData().append_values_to_bytearray(out);
    EXPECT_EQ(out, kDefaultSettings);
}

TEST(SettingsData, LayoutKeyDecidesTheTwoLastFlags) {
    struct Row {
        std::uint8_t key;
        std::size_t body;  // bytes of the settings part after the key
        std::int64_t ret;
        bool flags_read;
    };
    // The result counts the key as well: 2 + 29 = 31 for keys 5 and 6, and 2 + 27 = 29 for keys 3
    // and 4.
    const Row rows[] = {{5, 29, 31, true}, {6, 29, 31, true}, {4, 27, 29, false}, {3, 27, 29, false}};
    for (const auto& r : rows) {
        Bytes body(kDefaultSettings.begin(), kDefaultSettings.begin() + static_cast<long>(r.body));
        SettingsData s = flags_on();
        EXPECT_EQ(s.get_values_from_bytearray(with_key(r.key, body), 0), r.ret) << int(r.key);
        EXPECT_EQ(s.get_datafield_int(s.id_keycode), r.key);
        EXPECT_EQ(s.get_datafield_bool(s.id_blockonusbmissing), !r.flags_read) << int(r.key);
        EXPECT_EQ(s.get_datafield_bool(s.id_dockenable_on), !r.flags_read) << int(r.key);
    }
}

TEST(SettingsData, RoundTripKeepsSettingsAndLeavesToolFieldsAlone) {
    SettingsData src;
    src.set_datafield_value(src.id_tqmode, true);
    src.set_datafield_value(src.id_unit, 3);
    src.set_datafield_value(src.id_language, 2);
    src.set_datafield_value(src.id_resettype, 1);
    src.set_datafield_value(src.id_barcode_mode, 4);
    src.set_datafield_value(src.id_passcode_on, true);
    src.set_datafield_value(src.id_passcode, 4321);
    src.set_datafield_value(src.id_prgcurr, 200);
    src.set_datafield_value(src.id_dockenable_on, true);
    // The key has to be in place before the part is appended, and 5 selects the layout that
    // carries the last two flags.
    Bytes file{0x05, 0x00};
    src.append_values_to_bytearray(file);
    EXPECT_EQ(file[2 + 2], 0x03);                       // unit, u32 at offset 4 with the key
    // The current program, 200 or 0xC8, as four bytes with the low byte first.
    EXPECT_EQ(Bytes(file.begin() + 25, file.begin() + 29), (Bytes{0xC8, 0, 0, 0}));

    SettingsData dst;
    // Set before the read, because the check below is that reading leaves it in place.
    dst.set_datafield_value(dst.id_td_modelstring, Bytes{'T', 'X', '2', 0, 0});
    ASSERT_EQ(dst.get_values_from_bytearray(file, 0), 31);
    // The list includes two fields the source never set, so defaults are compared too.
    for (int id : {src.id_tqmode, src.id_showstats, src.id_unit, src.id_language, src.id_resettype,
                   src.id_barcode_mode, src.id_passcode_on, src.id_passcode, src.id_prgcurr,
                   src.id_blockonusbmissing, src.id_dockenable_on})
        EXPECT_EQ(dst.get_datafield_value(id), src.get_datafield_value(id)) << dst.field_array[id].description;
    EXPECT_EQ(dst.get_datafield_text(dst.id_td_modelstring), "TX2");
    EXPECT_EQ(dst.get_datafield_text(dst.id_td_serial), "00000");
}

TEST(SettingsData, ShortArrayIsAFailureAndChangesNothing) {
    struct Row {
        const char* name;
        Bytes arr;
        std::int64_t start;
    };
    // Key 5 needs 29 bytes after it and key 4 needs 27, so parts of 27 and 26 bytes are too short.
    // The complete array is 31 long, which puts start 32 beyond its end.
    const Row rows[] = {
        {"empty", {}, 0},
        {"key only", {0x05, 0x00}, 0},
        {"key 5 with the shorter part", with_key(5, Bytes(27, 0)), 0},
        {"key 4, one byte short", with_key(4, Bytes(26, 0)), 0},
        {"negative start", with_key(5, kDefaultSettings), -1},
        {"start past the end", with_key(5, kDefaultSettings), 32},
    };
    for (const auto& r : rows) {
        SettingsData s = flags_on();
        // A value other than the default, so that a read that stops halfway cannot go unnoticed.
        s.set_datafield_value(s.id_passcode, 1234);
        const SettingsData before = s;
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.get_values_from_bytearray(r.arr, r.start), -1) << r.name;
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty()) << r.name;
        EXPECT_EQ(s, before) << r.name;
    }
}

// The reader takes each field at its own width; a widened field must make it
// fail, never read past the array.
TEST(SettingsData, WidenedFieldNeverReadsPastTheArray) {
    // Width 5 gets no extra bytes, so the fields no longer fit in the array. Width 9 gets 36 more,
    // far beyond what it needs, so there the length cannot be the reason for the failure.
    const std::pair<int, std::size_t> rows[] = {{5, 0}, {9, 36}};  // passcode width, extra bytes
    for (const auto& [width, extra] : rows) {
        SettingsData s;
        s.set_datafield_size(s.id_passcode, width);
        const SettingsData before = s;
        Bytes arr = with_key(5, kDefaultSettings);
        arr.resize(arr.size() + extra, 0x00);
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.get_values_from_bytearray(arr, 0), -1) << width;
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty()) << width;
        EXPECT_EQ(s, before) << width;
    }
}

TEST(SettingsData, PasscodeThatDoesNotFitFailsTheWrite) {
    SettingsData s;
    // This is 2 to the power of 32, one more than four unsigned bytes can hold.
    s.set_datafield_value(s.id_passcode, std::int64_t{4294967296});
    Bytes out;
    EXPECT_THROW(s.append_values_to_bytearray(out), PackError);
    EXPECT_TRUE(out.empty());
}

TEST(SettingsData, CalibrationTorquesReadInCnm) {
    SettingsData s;
    for (int id : {s.id_td_fatc_Tq_0, s.id_td_fatc_Tq_1, s.id_td_fatc_Tq_2}) {
        // The raw value is divided by 10000 when read as a real: 1500000 gives 150.0.
        s.set_datafield_value(id, std::int64_t{1500000});
        EXPECT_EQ(s.get_datafield_real(id, true), 150.0);
    }
}

}  // namespace
