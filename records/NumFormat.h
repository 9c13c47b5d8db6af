#pragma once
// The one place where numbers become text and text becomes numbers, so forms,
// tables, CSV and reports agree digit for digit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// v rounded to `digits` decimals, judged on its exact binary value, an exact
// tie to the even digit (what "%.*f" prints, read back). NaN and infinities
// come back unchanged. Negative digits round to tens, hundreds...
double round_decimals(double v, int digits);
// v with exactly `digits` decimals, as "%.*f" prints it ("22.12", "-0.50").
std::string format_fixed(double v, int digits);
// The shortest text that reads back as the same double, with at least one
// digit after the point: 150.0, 0.1, 12.345, -2.5, 1e+16 never (always fixed
// notation). NaN and infinities give "nan", "inf", "-inf".
std::string format_real(double v);
// The shortest text that reads back as the same double, as labels, list rows
// and exported texts show a real number: fixed notation with at least one
// decimal from 0.0001 up to below 10^16 (0.0001, 150.0, -0.0), exponent form
// outside it with a sign and at least two exponent digits (1e-05, 1.5e+16).
// Zero stays "0.0"; NaN and infinities give "nan", "inf", "-inf".
std::string format_real_short(double v);
// An integer in decimal.
std::string format_int(std::int64_t v);

// A real number typed by an operator: optional blanks around, an optional
// sign, decimal digits with an optional point and exponent. No value for
// anything else (empty text included); "nan" and "inf" are refused.
std::optional<double> parse_real(std::string_view text);
// A decimal integer with optional blanks around and an optional sign.
std::optional<std::int64_t> parse_int(std::string_view text);
