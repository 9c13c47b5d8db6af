/*
 * Turns the second and third pieces of a dotted version text into one integer, giving no value for
 * text it cannot read.
 */
#include "records/CommonVars.h"

#include <charconv>
#include <string>

std::optional<std::int64_t> firmware_minor(std::string_view version_text) {
    const auto first = version_text.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = version_text.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // A fourth piece is ignored, and the first is never checked.
    auto third_end = version_text.find('.', second + 1);
    if (third_end == std::string_view::npos) third_end = version_text.size();
    const std::string_view middle = version_text.substr(first + 1, second - first - 1);
    const std::string_view last = version_text.substr(second + 1, third_end - second - 1);
    // An empty piece is no number, even where the other piece has digits.
    if (middle.empty() || last.empty()) return std::nullopt;
    // Joined as text, not added: "1.02.03" gives "0203", hence 203.
    std::string digits(middle);
    digits += last;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t out = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // Digits too many for int64 set ec, and give no value.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return out;
}
