/*
 * Pins down how reals are rounded, printed and parsed, using tables of inputs with their expected
 * results. Rounding is compared with exact equality, because the rows are chosen to sit on or
 * beside a tie. The text rows cover two styles that part ways for very large and very small
 * values, and the parsing rows expect an empty optional for text that is not wholly a number.
 */
#include "records/NumFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumFormat, RoundingFollowsTheExactBinaryValue) {
    struct Row {
        double v;
        int digits;
        double expected;
    };
    const Row rows[] = {
        {22.125, 2, 22.12},   // exact tie, even digit
        {22.135, 2, 22.14},   // binary value just above
        {0.125, 2, 0.12},     // exact tie
        {0.375, 2, 0.38},     // exact tie, even digit up
        {2.675, 2, 2.67},     // binary value just below
        {12.345, 2, 12.35},
        {-2.675, 2, -2.67},
        {1.5, 0, 2.0},
        {2.5, 0, 2.0},
        {98.0392156862745, 4, 98.0392},
        {1234.5, -1, 1230.0},
    };
    // Exact comparison is intended: a result that is off by one binary step is a failure. A
    // negative digit count rounds left of the point, so 1234.5 with -1 gives 1230.
    for (const auto& r : rows) EXPECT_EQ(round_decimals(r.v, r.digits), r.expected) << r.v << " " << r.digits;
    // NaN equals nothing, itself included, so it cannot be a table row.
    EXPECT_TRUE(std::isnan(round_decimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

TEST(NumFormat, Texts) {
    const std::pair<double, const char*> shortest[] = {
        {150.0, "150.0"}, {0.1, "0.1"},     {12.345, "12.345"}, {-2.5, "-2.5"},
        {1e16, "10000000000000000.0"},      {0.17500000000000002, "0.17500000000000002"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [v, text] : shortest) EXPECT_EQ(format_real(v), text);
    const std::pair<double, const char*> shown[] = {
        {150.0, "150.0"},   {-0.0, "-0.0"},        {0.0001, "0.0001"},     {9.9e-05, "9.9e-05"},
        {1e-05, "1e-05"},   {-1.234e-07, "-1.234e-07"}, {1e16, "1e+16"},   {1.5e16, "1.5e+16"},
        {9999999999999998.0, "9999999999999998.0"}, {1e300, "1e+300"},    {12.35, "12.35"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // Unlike format_real, this style uses an exponent from 1e16 upwards and below 0.0001.
    for (const auto& [v, text] : shown) EXPECT_EQ(format_real_short(v), text) << text;
    EXPECT_EQ(format_fixed(22.125, 2), "22.12");
    EXPECT_EQ(format_fixed(-0.5, 2), "-0.50");
    EXPECT_EQ(format_fixed(7, 0), "7");
}

TEST(NumFormat, Parsing) {
    const std::pair<const char*, std::optional<double>> reals[] = {
        {"1.5", 1.5},   {" -2 ", -2.0},      {"+.5", 0.5},         {"1e3", 1000.0},
        {"", {}},       {"abc", {}},         {"1.5x", {}},         {"nan", {}},
        {"inf", {}},    {"--1", {}},         {"0.175", 0.175},
    };
    for (const auto& [text, v] : reals) EXPECT_EQ(parse_real(text), v) << '"' << text << '"';
    // The last two rows straddle the range: 9223372036854775808 is one above the largest int64 and
    // gives no value, while its negative is the smallest int64 and parses.
    const std::pair<const char*, std::optional<std::int64_t>> ints[] = {
        {"42", 42}, {" -7", -7}, {"+3", 3}, {"4.0", {}}, {"", {}}, {"9223372036854775808", {}},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& [text, v] : ints) EXPECT_EQ(parse_int(text), v) << '"' << text << '"';
}

}  // namespace
