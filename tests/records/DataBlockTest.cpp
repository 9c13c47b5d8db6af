/*
 * Checks how a record stores typed fields, packs them into little-endian bytes and reads them
 * back. Creating a field returns an id, which later calls use to reach it. Setting with the scale
 * flag multiplies by the field's multiplier and reading with it divides; rounding waits until the
 * bytes are made. Value calls throw on an unknown id, whereas the byte calls tried here leave the
 * record alone.
 */
#include "records/DataBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using F = FieldType_e;

// A record with one field of each kind the program uses.
struct Rec : DataBlock {
    // Ids follow the order of these calls, 0 to 6. Two multipliers, 10000 and 1000, let the tests
    // tell scaled fields from plain ones.
    Rec() {
        id_u8 = create_new_datafield(F::U8, "u8", std::int64_t{0});
        id_u16 = create_new_datafield(F::U16, "u16", std::int64_t{0});
        id_s16 = create_new_datafield(F::S16, "s16", std::int64_t{0});
        id_u32 = create_new_datafield(F::U32, "u32", std::int64_t{0}, 10000);
        id_ms = create_new_datafield(F::U32, "ms", std::int64_t{0}, 1000);
        id_flag = create_new_datafield(F::BOOLEAN, "flag", false);
        id_text = create_new_stringfield("text", 5, std::string());
    }
    int id_u8, id_u16, id_s16, id_u32, id_ms, id_flag, id_text;
};

std::string hex(const Bytes& b) {
    std::string out;
    // Two digits, a space and the closing zero fill the four chars exactly.
    char buf[4];
    for (auto c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// field_id is the next free id and must equal the size of field_array, because ids index that
// array. A refused type returns -1 and leaves the count alone, so "d" gets 1 right after "a". Text
// fields have their own call, which takes a length.
TEST(DataBlock, IdsFollowDeclarationAndRejectedTypesConsumeNoId) {
    DataBlock b;
    EXPECT_EQ(b.create_new_datafield(F::U8, "a", std::int64_t{0}), 0);
    EXPECT_EQ(b.create_new_datafield(F::STRING, "b", std::string()), -1);
    EXPECT_EQ(b.create_new_datafield(F::UNKWNON, "c", std::int64_t{0}), -1);
    EXPECT_EQ(b.create_new_stringfield("d", 7, std::string()), 1);
    EXPECT_EQ(b.create_new_datafield(F::FLOAT, "e", 0.0), 2);
    ASSERT_EQ(b.field_array.size(), 3u);
    for (std::size_t i = 0; i < b.field_array.size(); ++i) EXPECT_EQ(b.field_array[i].field_id, static_cast<int>(i));
    EXPECT_EQ(b.get_datafield_size(1), 7);
    EXPECT_EQ(b.get_datafield_size(2), 4);
    EXPECT_EQ(b.field_id, 3);
}

// Scaled reals are rounded to the nearest integer when packed: a typed
// 2.01 cNm must reach the unit as 20100, never as 20099.
TEST(DataBlock, ScaledValuesPackRounded) {
    struct Row {
        FieldValue typed;
        const char* bytes;
    };
    const Row rows[] = {
        {12.5, "48 E8 01 00 "},
        {2.01, "84 4E 00 00 "},   // 20099.999999999996 -> 20100
        {0.57, "44 16 00 00 "},   // 5699.999999999999 -> 5700
        {std::int64_t{7}, "70 11 01 00 "},
        {true, "10 27 00 00 "},
        {0.00004, "00 00 00 00 "},
        {0.00006, "01 00 00 00 "},
    };
    for (const auto& r : rows) {
        Rec s;
        s.set_datafield_value(s.id_u32, r.typed, true);
        EXPECT_EQ(hex(*s.get_datafield_value_as_bytearray(s.id_u32)), r.bytes) << value_to_text(r.typed);
    }
    Rec s;
    s.set_datafield_value(s.id_u32, 12.5, true);
    EXPECT_EQ(s.get_datafield_value(s.id_u32), FieldValue(125000.0));  // stored unrounded
    s.set_datafield_value(s.id_u32, 2.01, true);
    EXPECT_EQ(s.get_datafield_real(s.id_u32, true), 2.01);
    // Set without scaling, 12.7 is still rounded on packing, to 13, or 0D.
    s.set_datafield_value(s.id_ms, 12.7);
    EXPECT_EQ(hex(*s.get_datafield_value_as_bytearray(s.id_ms)), "0D 00 00 00 ");
}

// 65535.5 rounds to 65536 and no longer fits two bytes. A negative real is refused even when it
// would round to zero, as -0.4 would.
TEST(DataBlock, PackingRefusesValuesThatDoNotFit) {
    struct Row {
        const char* name;
        int which;  // 0 u8, 1 u16, 2 u32
        FieldValue v;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"u8 256", 0, std::int64_t{256}},
        {"u8 -1", 0, std::int64_t{-1}},
        {"u16 70000", 1, std::int64_t{70000}},
        {"u16 65535.5 rounds up", 1, 65535.5},
        {"u32 2^32", 2, std::int64_t{4294967296}},
        {"u32 NaN", 2, nan},
        {"u32 inf", 2, inf},
        {"u32 -inf", 2, -inf},
        {"u32 1e30", 2, 1e30},
        {"u32 negative real", 2, -0.4},
    };
    for (const auto& r : rows) {
        Rec s;
        const int id = r.which == 0 ? s.id_u8 : r.which == 1 ? s.id_u16 : s.id_u32;
        s.set_datafield_value(id, r.v);
        // AA stands for data already in the buffer. A refused value must leave it as it was, with
        // no part of a field behind it.
        Bytes out{0xAA};
        EXPECT_THROW(s.append_datafield_bytes_to_bytearray(id, out), PackError) << r.name;
        EXPECT_EQ(out, Bytes{0xAA}) << r.name;
    }
    Rec s;
    s.set_datafield_value(s.id_u16, std::int64_t{65535});
    EXPECT_EQ(hex(*s.get_datafield_value_as_bytearray(s.id_u16)), "FF FF ");
    s.set_datafield_value(s.id_u32, std::int64_t{4294967295});
    EXPECT_EQ(hex(*s.get_datafield_value_as_bytearray(s.id_u32)), "FF FF FF FF ");
}

// The product, about 9.2e22, does not fit 64 bits, so it is kept as a double. It stays positive
// and is far too large for four bytes, so packing throws.
TEST(DataBlock, ScalingAnIntegerPastInt64NeverWraps) {
    Rec s;
    s.set_datafield_value(s.id_u32, std::numeric_limits<std::int64_t>::max(), true);
    EXPECT_TRUE(std::holds_alternative<double>(s.field_array[s.id_u32].value));
    EXPECT_GT(s.get_datafield_real(s.id_u32), 0.0);
    EXPECT_THROW(s.get_datafield_value_as_bytearray(s.id_u32), PackError);
}

// For a flag, false and numeric zero pack as 00, while no value and even empty text pack as FF.
// For text, numbers give no bytes; longer text is cut at five and shorter text padded with zeros.
// Bytes end at their first zero, but a string keeps a zero inside it, so "A\0C" is built with its
// length.
TEST(DataBlock, FlagAndTextPacking) {
    struct Row {
        FieldValue v;
        const char* flag;
        const char* text;  // nullptr: no bytes
    };
    const Row rows[] = {
        {false, "00 ", nullptr},
        {std::int64_t{0}, "00 ", nullptr},
        {0.0, "00 ", nullptr},
        {true, "FF ", nullptr},
        {std::int64_t{5}, "FF ", nullptr},
        {FieldValue{}, "FF ", nullptr},
        {std::string(), "FF ", "00 00 00 00 00 "},
        {std::string("ABC"), "FF ", "41 42 43 00 00 "},
        {std::string("ABCDEFG"), "FF ", "41 42 43 44 45 "},
        {Bytes{0x41, 0x42, 0x00, 0x43}, "FF ", "41 42 00 00 00 "},
        {std::string("A\0C", 3), "FF ", "41 00 43 00 00 "},
        {std::string("\xE9t\xE9", 3), "FF ", "E9 74 E9 00 00 "},
    };
    for (const auto& r : rows) {
        Rec s;
        s.set_datafield_value(s.id_flag, r.v);
        s.set_datafield_value(s.id_text, r.v);
        EXPECT_EQ(hex(*s.get_datafield_value_as_bytearray(s.id_flag)), r.flag) << value_to_text(r.v);
        const auto text = s.get_datafield_value_as_bytearray(s.id_text);
        if (r.text == nullptr) EXPECT_FALSE(text.has_value()) << value_to_text(r.v);
        else EXPECT_EQ(hex(*text), r.text) << value_to_text(r.v);
    }
}

// Text in a number field is not converted, even when it reads as digits. Nothing is appended, and
// one printed line reports it instead of an exception.
TEST(DataBlock, WrongKindPacksNothingAndSaysSo) {
    Rec s;
    s.set_datafield_value(s.id_u16, std::string("12"));
    Bytes out;
    testing::internal::CaptureStdout();
    s.append_datafield_bytes_to_bytearray(s.id_u16, out);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_FALSE(s.get_datafield_value_as_bytearray(-1).has_value());
    EXPECT_FALSE(s.get_datafield_value_as_bytearray(static_cast<int>(s.field_array.size())).has_value());
}

TEST(DataBlock, Unpacking) {
    Rec s;
    const Bytes b1234{0x34, 0x12};
    s.set_datafield_value_from_bytearray(s.id_u16, b1234);
    // The low byte comes first: 34 12 is 0x1234, or 4660.
    EXPECT_EQ(s.get_datafield_value(s.id_u16), FieldValue(std::int64_t{4660}));
    s.set_datafield_value_from_bytearray(s.id_s16, Bytes{0xFF, 0xFF});
    EXPECT_EQ(s.get_datafield_value(s.id_s16), FieldValue(std::int64_t{65535}));
    s.set_datafield_value_from_bytearray(s.id_u32, Bytes{});
    EXPECT_EQ(s.get_datafield_value(s.id_u32), FieldValue(std::int64_t{0}));
    s.set_datafield_value_from_bytearray(s.id_text, Bytes{0x41, 0x00, 0x00});
    // Unpacked text keeps its trailing zeros, so its length is that of the bytes given.
    EXPECT_EQ(std::get<std::string>(s.get_datafield_value(s.id_text)), std::string("A\0\0", 3));
    for (std::uint8_t b : {0x01, 0xFF}) {
        s.set_datafield_value_from_bytearray(s.id_flag, Bytes{b});
        EXPECT_EQ(s.get_datafield_value(s.id_flag), FieldValue(true)) << int(b);
    }
    s.set_datafield_value_from_bytearray(s.id_flag, Bytes{0x00});
    EXPECT_EQ(s.get_datafield_value(s.id_flag), FieldValue(false));

    s.set_datafield_value(s.id_flag, true);
    testing::internal::CaptureStdout();
    // An empty buffer reads as 0 for the u32 field, but a flag needs its byte: the call prints a
    // message and the old value stays.
    s.set_datafield_value_from_bytearray(s.id_flag, Bytes{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "set_datafield_value_from_bytearray Index Error\n");
    EXPECT_EQ(s.get_datafield_value(s.id_flag), FieldValue(true));

    const Rec before = s;
    s.set_datafield_value_from_bytearray(-1, b1234);
    s.set_datafield_value_from_bytearray(static_cast<int>(s.field_array.size()), b1234);
    // Comparing whole records shows that ids on either side of the valid range changed no field.
    EXPECT_EQ(s, before);
}

TEST(DataBlock, ReadingWithDivision) {
    Rec s;
    s.set_datafield_value(s.id_ms, std::int64_t{12345});
    EXPECT_EQ(s.get_datafield_value(s.id_ms), FieldValue(std::int64_t{12345}));
    EXPECT_EQ(s.get_datafield_value(s.id_ms, true), FieldValue(12.345));
    s.set_datafield_value(s.id_u8, std::int64_t{7});
    // Division gives a real even without a multiplier of its own, so 7 becomes 7.0. Flags and text
    // come back the same with or without it.
    EXPECT_EQ(s.get_datafield_value(s.id_u8, true), FieldValue(7.0));
    s.set_datafield_value(s.id_flag, true);
    s.set_datafield_value(s.id_text, Bytes{'A', 'B', 0, 'C'});
    for (bool divide : {false, true}) {
        EXPECT_EQ(s.get_datafield_value(s.id_flag, divide), FieldValue(true));
        EXPECT_EQ(s.get_datafield_value(s.id_text, divide), FieldValue(std::string("AB")));
    }
}

TEST(DataBlock, MisuseReachesTheCaller) {
    Rec s;
    EXPECT_THROW(s.get_datafield_value(99), std::out_of_range);
    EXPECT_THROW(s.set_datafield_value(-1, std::int64_t{1}), std::out_of_range);
    EXPECT_THROW(s.get_datafield_multiplier(99), std::out_of_range);
    // No value cannot be scaled; it is stored unscaled first.
    EXPECT_THROW(s.set_datafield_value(s.id_u32, FieldValue{}, true), FieldKindError);
    EXPECT_TRUE(is_none(s.field_array[s.id_u32].value));
    // The failed call above left the field with no value, so there is nothing to divide either.
    EXPECT_THROW(s.get_datafield_value(s.id_u32, true), FieldKindError);
    // A text on a text field is never scaled.
    s.set_datafield_value(s.id_text, std::string("x"), true);
    EXPECT_EQ(s.get_datafield_text(s.id_text), "x");
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Whether text or bytes count as true
// depends on length, so a single zero byte is true. Nine bytes are more than a 64-bit result can
// hold, so they are refused, even if all are zero.
TEST(DataBlock, ValueHelpers) {
    EXPECT_EQ(value_to_int(2.5), 3);
    EXPECT_EQ(value_to_int(-2.5), -3);
    EXPECT_THROW(value_to_int(1e300), FieldKindError);
    EXPECT_THROW(value_to_int(std::string("1")), FieldKindError);
    EXPECT_EQ(value_to_text(150.0), "150.0");
    EXPECT_EQ(value_to_text(std::int64_t{-3}), "-3");
    EXPECT_EQ(value_to_text(Bytes{'0', 'H', 0, 'x'}), "0H");
    EXPECT_FALSE(value_to_bool(std::string()));
    EXPECT_TRUE(value_to_bool(Bytes{0}));
    EXPECT_EQ(bytes_to_uint_le(Bytes{0x01, 0x02, 0x03, 0x04}), 0x04030201);
    EXPECT_THROW(bytes_to_uint_le(Bytes(9, 0)), std::length_error);
    // Literals pick the alternatives the records expect.
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(FieldValue(5)));
    // A C string can also convert to bool, so the text alternative has to win here.
    EXPECT_TRUE(std::holds_alternative<std::string>(FieldValue("abc")));
}

}  // namespace
