/*
 * Turns numbers into text through snprintf or to_chars and parses text with from_chars. Rounding
 * to decimals goes through format_fixed and reads its text back, so a rounded value and its
 * printed form agree. format_real_short hands the middle range, zero and non-finite values to
 * format_real. Both parsers trim blanks and take the sign off themselves, then accept the text
 * only if from_chars consumes all that is left.
 */
#include "records/NumFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string format_fixed(double v, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 340) digits = 340;
    // Large enough for any double with 340 decimals, so one call suffices.
    std::array<char, 720> buf;
    // The longest text is a sign, 309 digits, the point and 340 decimals: 651 characters.
    const int n = std::snprintf(buf.data(), buf.size(), "%.*f", digits, v);
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

double round_decimals(double v, int digits) {
    if (!std::isfinite(v)) return v;
    if (digits < 0) {
        // For -2, p is 100: 1250 / 100 = 12.5, which nearbyint takes to 12 in the default rounding
        // mode, giving 1200.
        const double p = std::pow(10.0, -digits);
        return std::nearbyint(v / p) * p;
    }
    // printf rounds the exact binary value, ties to even; reading its text
    // back gives the double nearest to the rounded decimal.
    const std::string text = format_fixed(v, digits);
    return std::strtod(text.c_str(), nullptr);
}

std::string format_real(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    // to_chars writes 150.0 as "150", so the point and a zero are added here.
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string format_real_short(double v) {
    const double mag = std::fabs(v);
    if (!std::isfinite(v) || mag == 0.0 || (mag >= 1e-4 && mag < 1e16)) return format_real(v);
    // Shortest scientific text of to_chars already has the sign and the two
    // exponent digits ("1e-05", "1.5e+16").
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return std::string(buf, res.ptr);
}

std::string format_int(std::int64_t v) { return std::to_string(v); }

std::optional<double> parse_real(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would itself take a '-', "inf" or "nan"; asking for a digit or point first
    // refuses those, and a second sign as in "+-5".
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
    double out = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // Refuses leftovers ("1.5x") and values out of range ("1e999").
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return negative ? -out : out;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::uint64_t mag = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    constexpr std::uint64_t max_pos = 9223372036854775807ULL;
    if (!negative && mag > max_pos) return std::nullopt;
    if (negative && mag > max_pos + 1) return std::nullopt;
    // The lowest value has magnitude 9223372036854775808, one above what int64_t holds, so it is
    // returned directly instead of being cast and negated.
    if (negative) return mag == max_pos + 1 ? INT64_MIN : -static_cast<std::int64_t>(mag);
    return static_cast<std::int64_t>(mag);
}
