#pragma once
// A number as a caller hands it over: an integer stays an integer on screen
// ("0", "50"), a real number always shows a decimal point ("0.0", "12.35").
// Callers pass counts and reset values as integers and torques as reals, and
// the displays show each the way it came.
#include <bit>
#include <cstdint>
#include <string>

#include "records/NumFormat.h"

struct PlainNumber {
    PlainNumber(int v) : value(v), integral(true) {}
    PlainNumber(long v) : value(static_cast<double>(v)), integral(true) {}
    PlainNumber(long long v) : value(static_cast<double>(v)), integral(true) {}
    PlainNumber(double v) : value(v), integral(false) {}

    double value;
    bool integral;

    // True when both show the same text for certain: the same bits, shown the
    // same way (so -0.0 differs from 0.0, and a NaN equals itself).
    bool operator==(const PlainNumber& o) const {
        return integral == o.integral && std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(o.value);
    }

    // Shortest text that reads back as the same number.
    std::string text() const { return integral ? format_int(static_cast<std::int64_t>(value)) : format_real(value); }
};
