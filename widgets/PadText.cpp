/*
 * Takes the last part of Tk paths and counts or trims UTF-8 text by skipping continuation bytes.
 */
#include "widgets/PadText.h"

namespace {

// Continuation bytes have the form 10xxxxxx: in C3 A9, A9 masks to 80 and matches, C3 masks to C0
// and does not.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string widget_leaf_name(std::string_view path) {
    auto dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!is_continuation(c)) ++n;
    return n;
}

std::string utf8_drop_last(std::string_view text) {
    if (text.empty()) return {};
    std::size_t end = text.size() - 1;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    return std::string(text.substr(0, end));
}
