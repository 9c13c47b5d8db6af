/*
 * Checks the binary form of a program record: the exact bytes written, the way back, and what
 * happens when either direction fails. The writer appends 84 bytes to an array, and the reader
 * takes a start index and returns the index after the record, so records can be chained. A failed
 * write throws PackError, while a failed read returns -1 and leaves the record as it was. Most
 * tests start from the default record or from the edited one, so that a field left unread shows up
 * as a difference.
 */
#include "records/PrgsData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// The expected image of a default record, spelled out by hand so that a change in the writer
// cannot also change the expectation. The pieces add up to one record: 31 + 21 + 17 + 15 = 84
// bytes.
Bytes default_record_bytes() {
    Bytes b(31, 0x00);
    const Bytes rest = {0x40, 0x0D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xA1, 0x07, 0x00, 0x0A, 0x00,
                        0x00, 0x00, 0x0A, 0x00, 0x00, 0xE8, 0x03};
    b.insert(b.end(), rest.begin(), rest.end());
    b.insert(b.end(), 17, 0x00);
    const Bytes tail = {0x00, 0x00, 0x00, 0xF0, 0x49, 0x02, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A record whose every field differs from the defaults.
PrgsData edited() {
    PrgsData p;
    p.set_datafield_value(p.id_descr, std::string("M6 long"));
    // The last argument marks a real that is scaled when packed: 2.01 is read back as 20100 here,
    // and the trigger delay of 0.25 below as 250.
    p.set_datafield_value(p.id_tqtarg, 2.01, true);
    p.set_datafield_value(p.id_tqmin, 1.5, true);
    p.set_datafield_value(p.id_tqmax, 3.0, true);
    p.set_datafield_value(p.id_tol, 7);
    p.set_datafield_value(p.id_mode, 2);
    p.set_datafield_value(p.id_screws, 4);
    p.set_datafield_value(p.id_clear_after_s_on, true);
    p.set_datafield_value(p.id_clear_after_s, 2.5, true);
    p.set_datafield_value(p.id_barcode, std::string("SN-0042"));
    p.set_datafield_value(p.id_lowpass_on, true);
    p.set_datafield_value(p.id_lowpass_freq, 300);
    p.set_datafield_value(p.id_trigger_lvl, 0.5, true);
    p.set_datafield_value(p.id_trigger_delay, 0.25, true);
    p.set_datafield_value(p.id_trigger_speed, 60);
    p.set_datafield_value(p.id_trigger_mode, 1);
    p.set_datafield_value(p.id_dock, 3);
    p.set_datafield_value(p.id_substitute_units, 2);
    p.set_datafield_value(p.id_auto_trigger, false);
    return p;
}

TEST(PrgsData, DefaultRecordWritesTheKnownBytes) {
    Bytes out;
    PrgsData().append_values_to_bytearray(out);
    EXPECT_EQ(out, default_record_bytes());
}

TEST(PrgsData, ChainedRecordsReadBackIntoDefaultsAndEdits) {
    // The 16 filler bytes put the first record at a start other than 0, so an index counted from
    // the record instead of the array would show.
    Bytes file(16, 0x55);
    const PrgsData a = edited();
    PrgsData().append_values_to_bytearray(file);
    a.append_values_to_bytearray(file);
    ASSERT_EQ(file.size(), 16u + 2 * 84);

    // The first target starts out edited and the second starts with defaults, so in both cases the
    // read has to overwrite what was there.
    PrgsData first = edited(), second;
    // The returned index is the start of the next record: 16 + 84 = 100, then 100 + 84 = 184.
    EXPECT_EQ(first.get_values_from_bytearray(file, 16), 100);
    EXPECT_EQ(second.get_values_from_bytearray(file, 100), 184);
    EXPECT_EQ(first, PrgsData());
    // Reals come back as the integers they were packed to.
    EXPECT_EQ(second.get_datafield_value(second.id_tqtarg), FieldValue(std::int64_t{20100}));
    EXPECT_EQ(second.get_datafield_value(second.id_trigger_delay), FieldValue(std::int64_t{250}));
    // The second record now holds integers where the source held reals, yet it must write the same
    // bytes again.
    Bytes again;
    second.append_values_to_bytearray(again);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), file.begin() + 100));
    EXPECT_EQ(second.get_datafield_text(second.id_descr), "M6 long");
}

TEST(PrgsData, OlderLayoutHasNoDockSubstituteOrAutoTrigger) {
    Bytes file;
    edited().append_values_to_bytearray(file);
    // The older layout is the same record without its last three bytes, 84 - 3 = 81.
    file.resize(81);
    PrgsData p = edited();
    EXPECT_EQ(p.get_values_from_bytearray_v15(file, 0), 81);
    // The edited record held 3, 2 and false in these three fields. The older reader puts them back
    // to their defaults instead of keeping the previous values.
    EXPECT_EQ(p.get_datafield_int(p.id_dock), 1);
    EXPECT_EQ(p.get_datafield_int(p.id_substitute_units), 0);
    EXPECT_EQ(p.get_datafield_value(p.id_auto_trigger), FieldValue(true));
    EXPECT_EQ(p.get_datafield_int(p.id_trigger_mode), 1);
    EXPECT_EQ(p.get_datafield_text(p.id_barcode), "SN-0042");
}

TEST(PrgsData, DescriptionIsPaddedOrFilled) {
    // The three texts are shorter than the field, exactly 31 bytes and so without a closing zero,
    // and one with a Latin-1 byte that must be stored as it is.
    for (const std::string& descr : {std::string("Bolts"), std::string(31, 'X'), std::string("\xC4pfel", 5)}) {
        PrgsData p;
        p.set_datafield_value(p.id_descr, descr);
        Bytes out;
        p.append_values_to_bytearray(out);
        ASSERT_EQ(out.size(), 84u);
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(descr.size())), descr);
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(descr.size()), out.begin() + 31,
                                [](std::uint8_t c) { return c == 0; }));
        PrgsData back;
        ASSERT_EQ(back.get_values_from_bytearray(out, 0), 84);
        EXPECT_EQ(back.get_datafield_text(back.id_descr), descr);
    }
}

TEST(PrgsData, TimeFieldsAreCodedAsRoundedU16) {
    // The value is rounded to a whole number and written low byte first: 1500 is 0x05DC, giving DC
    // 05, and 1500.6 becomes 1501, giving DD 05. Values outside 0 to 65535, NaN, text and an empty
    // value cannot be coded.
    struct Row {
        FieldValue stored;
        int lo, hi;  // -1: write fails
    };
    const Row rows[] = {
        {std::int64_t{1500}, 0xDC, 0x05},
        {1500.4, 0xDC, 0x05},
        {1500.0000001, 0xDC, 0x05},
        {1500.6, 0xDD, 0x05},
        {std::int64_t{65535}, 0xFF, 0xFF},
        {std::int64_t{65536}, -1, -1},
        {std::int64_t{-1}, -1, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1, -1},
        {std::string("1500"), -1, -1},
        {FieldValue{}, -1, -1},
    };
    for (const auto& r : rows) {
        PrgsData p;
        p.set_datafield_value(p.id_trigger_delay, r.stored);
        // The leading byte makes the array non-empty, so a failed write that cleared it would be
        // noticed. It also moves the record by one, hence the 1 + in the offsets below.
        Bytes out{0x11};
        if (r.lo < 0) {
            EXPECT_THROW(p.append_values_to_bytearray(out), PackError) << value_to_text(r.stored);
            EXPECT_EQ(out, Bytes{0x11}) << "a failed write leaves the array as it was";
            continue;
        }
        p.append_values_to_bytearray(out);
        EXPECT_EQ(out[1 + 76], r.lo) << value_to_text(r.stored);
        EXPECT_EQ(out[1 + 77], r.hi) << value_to_text(r.stored);
    }
}

TEST(PrgsData, FieldOfTheWrongKindFailsTheWholeWrite) {
    PrgsData p;
    // An integer in a text field. The barcode lies behind other fields in the record, so the empty
    // array at the end shows that the fields before it were not left behind.
    p.set_datafield_value(p.id_barcode, std::int64_t{12});
    Bytes out;
    testing::internal::CaptureStdout();
    EXPECT_THROW(p.append_values_to_bytearray(out), PackError);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.empty());
}

TEST(PrgsData, ShortOrMisplacedArrayIsAFailureAndChangesNothing) {
    const Bytes full = default_record_bytes();
    struct Row {
        const char* name;
        std::size_t size;
        std::int64_t start;
        bool older;
    };
    // Sizes 83 and 80 are one byte less than the two layouts need, and start 85 lies beyond an
    // array of 84.
    const Row rows[] = {
        {"ends 40 bytes in", 40, 0, false},
        {"ends 78 bytes in", 78, 0, false},
        {"one byte short", 83, 0, false},
        {"start past the end", 84, 85, false},
        {"negative start", 84, -1, false},
        {"older, one byte short", 80, 0, true},
        {"older, negative start", 84, -1, true},
    };
    for (const auto& r : rows) {
        const Bytes arr(full.begin(), full.begin() + static_cast<long>(r.size));
        PrgsData p = edited();
        testing::internal::CaptureStdout();
        const auto idx = r.older ? p.get_values_from_bytearray_v15(arr, r.start) : p.get_values_from_bytearray(arr, r.start);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(idx, -1) << r.name;
        // Starting from the edited record makes a partial read visible, because the array holds
        // defaults.
        EXPECT_EQ(p, edited()) << r.name;
        // Searching backwards from position 0 can match there alone, so this is a test for the
        // prefix. Both readers report under the same name.
        EXPECT_EQ(printed.rfind("get_values_from_bytearray: ", 0), 0u) << r.name << ": " << printed;
    }
}

// A field resized through set_datafield_size is walked at its new width; the
// reader must still never step past the array.
TEST(PrgsData, ResizedFieldIsReadAtItsOwnWidth) {
    struct Row {
        const char* name;
        bool time_field;  // resize the trigger delay, else the description
        int width;
        std::size_t size;
        std::int64_t ret;
    };
    // Widening the description from 31 to 40 makes the record 84 + 9 = 93 bytes long, so 84 bytes
    // are too few and 93 are just enough. The other two widths are refused although the array is
    // long enough for a normal record.
    const Row rows[] = {
        {"description 40 wide, 84 bytes", false, 40, 84, -1},
        {"description 40 wide, 93 bytes", false, 40, 93, 93},
        {"trigger delay 1 wide", true, 1, 84, -1},
        {"description -1 wide", false, -1, 84, -1},
    };
    for (const auto& r : rows) {
        PrgsData p;
        p.set_datafield_size(r.time_field ? p.id_trigger_delay : p.id_descr, r.width);
        // Copied after the resize, so the comparison covers what the read did and not the new
        // width.
        const PrgsData before = p;
        const Bytes arr(r.size, 0x01);
        testing::internal::CaptureStdout();
        EXPECT_EQ(p.get_values_from_bytearray(arr, 0), r.ret) << r.name;
        testing::internal::GetCapturedStdout();
        if (r.ret < 0) {
            EXPECT_EQ(p, before) << r.name;
        }
    }
}

}  // namespace
