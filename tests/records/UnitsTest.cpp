/*
 * Checks torque conversion between units, its rounding to two digits unless told otherwise, and
 * the unit names. Units are passed as plain integers, so the tables also cover numbers that name
 * no unit.
 */
#include "records/Units.h"

#include <gtest/gtest.h>

namespace {

TEST(Units, ConversionTable) {
    using U = Units_e;
    struct Row {
        int from, to;
        double value, pre;
        double expected;
    };
    // The pre argument does not scale the result but can tip a value lying near a tie: 17.5 cNm
    // gives 0.18 Nm with 1 and 0.17 with 10000. When either unit is not a known one, the value
    // returns unrounded, so 12.345 stays 12.345 where cNm to cNm gives 12.35.
    const Row rows[] = {
        {U::CNM, U::NM, 100, 1, 1.0},
        {U::CNM, U::KGFCM, 100, 1, 10.2},
        {U::CNM, U::LBFIN, 100, 1, 8.85},
        {U::CNM, U::OZIN, 100, 1, 141.6},
        {U::NM, U::CNM, 1, 1, 100.0},
        {U::KGFCM, U::CNM, 10, 1, 98.04},
        {U::LBFIN, U::CNM, 10, 1, 112.99},
        {U::OZIN, U::CNM, 10, 1, 7.06},
        {U::KGFCM, U::NM, 10, 1, 0.98},
        {U::NM, U::LBFIN, 2.5, 1, 22.12},  // exact tie 22.125 goes to the even digit
        {U::CNM, U::CNM, 12.345, 1, 12.35},
        {U::CNM, U::CNM, 7, 1, 7.0},
        {U::NM, U::NM, 0.175, 1, 0.18},
        {U::CNM, U::CNM, 0.175, 1, 0.17},
        {U::CNM, U::NM, 17.5, 1, 0.18},
        {U::CNM, U::NM, 17.5, 10000, 0.17},
        {U::NM, U::LBFIN, 0.7, 1, 6.19},
        {U::NM, U::LBFIN, 0.7, 10000, 6.2},
        {U::CNM, U::NM, -250, 1, -2.5},
        {U::CNM, U::UNKNOWN, 12.345, 1, 12.345},
        {U::CNM, U::UNKNOWN, 12.345, 10000, 12.345},
        {6, U::NM, 5, 1, 5},
        {-1, U::CNM, 1.005, 1, 1.005},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(convert_from_to(r.from, r.to, r.value, r.pre), r.expected)
            << r.from << "->" << r.to << " " << r.value << " pre " << r.pre;
    }
}

TEST(Units, DigitsToRound) {
    EXPECT_EQ(convert_from_to(Units_e::KGFCM, Units_e::CNM, 10, 1, 0), 98.0);
    EXPECT_EQ(convert_from_to(Units_e::KGFCM, Units_e::CNM, 10, 1, 4), 98.0392);
}

TEST(Units, UnitTexts) {
    const std::pair<int, const char*> rows[] = {{0, "cNm"}, {1, "Nm"},     {2, "kgf.cm"}, {3, "lbf.in"},
                                                {4, "oz.in"}, {5, nullptr}, {6, nullptr},  {-1, nullptr}};
    for (const auto& [unit, text] : rows) {
        const auto got = get_unit_as_str(unit);
        // A null text is handled apart, because comparing it with a string would read through the
        // null pointer.
        if (text == nullptr) EXPECT_FALSE(got.has_value()) << unit;
        else EXPECT_EQ(got, text) << unit;
    }
}

}  // namespace
