/*
 * One forward scan takes blanks, sign, number and blanks in turn; leftover text or a missing digit
 * refuses the whole.
 */
#include "app/Keystrokes.h"

#include <cctype>

std::optional<std::string> autopaste_text(std::string_view peak) {
    if (peak.size() > 20)
        return std::nullopt;
    size_t i = 0;
    const size_t n = peak.size();
    auto blank = [&](size_t k) { return peak[k] == ' ' || peak[k] == '\t'; };
    // Without the cast a byte above 127 could be negative, which std::isdigit does not allow.
    auto digit = [&](size_t k) { return std::isdigit(static_cast<unsigned char>(peak[k])) != 0; };
    while (i < n && blank(i))
        ++i;
    if (i < n && (peak[i] == '+' || peak[i] == '-'))
        ++i;
    size_t digits = 0;
    bool separator = false;
    for (; i < n && !blank(i); ++i) {
        if (digit(i)) {
            ++digits;
        } else if ((peak[i] == '.' || peak[i] == ',') && !separator) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    while (i < n && blank(i))
        ++i;
    // "12 5" stops at i = 3 of 4; "-." reaches the end with no digit.
    if (i != n || digits == 0)
        return std::nullopt;
    return std::string(peak);
}
