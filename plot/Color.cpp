/*
 * Turns colour text into components from 0 to 1. parse_color() picks the form from the first
 * characters: a hash leads to the hex parser, "C" and a digit to the style's cycle, and the rest
 * to the name table. It answers nullopt for text it cannot read, while to_color() turns that into
 * an exception for callers that need a colour. Cycle colours are read from the current style at
 * each call, so the same "C1" can give another colour once the style changes.
 */
#include "plot/Color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

#include "plot/Style.h"

namespace plot {
namespace {

// Red sits in the high byte of the low 24 bits, then green, then blue. Names must be stored in
// lower case, because the text is lowered before it is compared.
struct Named {
    std::string_view name;
    unsigned rgb;
};

// Both "gray" and "grey" spellings are accepted.
constexpr std::array<Named, 74> kNames{{
    {"aqua", 0x00ffff},           {"beige", 0xf5f5dc},          {"black", 0x000000},       {"blue", 0x0000ff},
    {"brown", 0xa52a2a},          {"chocolate", 0xd2691e},      {"coral", 0xff7f50},       {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},           {"darkblue", 0x00008b},       {"darkgray", 0xa9a9a9},    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},       {"darkorange", 0xff8c00},     {"darkred", 0x8b0000},     {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},  {"deepskyblue", 0x00bfff},    {"dimgray", 0x696969},     {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},     {"firebrick", 0xb22222},      {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},      {"gold", 0xffd700},           {"goldenrod", 0xdaa520},   {"gray", 0x808080},
    {"green", 0x008000},          {"grey", 0x808080},           {"indigo", 0x4b0082},      {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},          {"lavender", 0xe6e6fa},       {"lightblue", 0xadd8e6},   {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},     {"lightgrey", 0xd3d3d3},      {"lime", 0x00ff00},        {"limegreen", 0x32cd32},
    {"magenta", 0xff00ff},        {"maroon", 0x800000},         {"navy", 0x000080},        {"olive", 0x808000},
    {"orange", 0xffa500},         {"orangered", 0xff4500},      {"orchid", 0xda70d6},      {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},           {"purple", 0x800080},         {"red", 0xff0000},         {"royalblue", 0x4169e1},
    {"salmon", 0xfa8072},         {"seagreen", 0x2e8b57},       {"sienna", 0xa0522d},      {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},        {"slateblue", 0x6a5acd},      {"slategray", 0x708090},   {"slategrey", 0x708090},
    {"snow", 0xfffafa},           {"steelblue", 0x4682b4},      {"tan", 0xd2b48c},         {"teal", 0x008080},
    {"tomato", 0xff6347},         {"turquoise", 0x40e0d0},      {"violet", 0xee82ee},      {"wheat", 0xf5deb3},
    {"white", 0xffffff},          {"whitesmoke", 0xf5f5f5},     {"yellow", 0xffff00},      {"yellowgreen", 0x9acd32},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
}};

// For darkorange, 0xff8c00, the bytes 255, 140 and 0 become 1.0, about 0.549 and 0.0; the result
// is opaque.
Rgba from_rgb(unsigned rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

// Returns 0 to 15, or -1 for any other character. The cast to unsigned char is needed because
// tolower is undefined for negative values other than EOF.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Expects the text after the hash. Every digit is checked before any channel is built, so one bad
// character rejects the whole text.
std::optional<Rgba> parse_hex(std::string_view h) {
    if (h.size() != 3 && h.size() != 6 && h.size() != 8) return std::nullopt;
    unsigned v[8] = {};
    for (size_t i = 0; i < h.size(); ++i) {
        int d = hex_digit(h[i]);
        if (d < 0) return std::nullopt;
        v[i] = static_cast<unsigned>(d);
    }
    // A short digit stands for itself twice, and d * 16 + d is d * 17: "f" gives 255 and "8" gives
    // 136, the same as "88".
    if (h.size() == 3) return Rgba{v[0] * 17 / 255.0, v[1] * 17 / 255.0, v[2] * 17 / 255.0, 1.0};
    // Two digits make a channel: "80" is 8 * 16 + 0 = 128, about 0.502.
    Rgba c{(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0, 1.0};
    if (h.size() == 8) c.a = (v[6] * 16 + v[7]) / 255.0;
    return c;
}

}  // namespace

std::optional<Rgba> parse_color(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return parse_hex(text.substr(1));
    // Only a capital C counts here; "c1" falls through to the names and finds none.
    if (text.size() == 2 && text[0] == 'C' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        const auto& cycle = current_style().color_cycle;
        if (cycle.empty()) return std::nullopt;
        // The cycle entry is text as well and is parsed in turn. The index wraps: with four
        // colours, "C9" picks entry 9 % 4 = 1.
        return parse_color(cycle[static_cast<size_t>(text[1] - '0') % cycle.size()]);
    }
    // Names match in any case, so "Red" and "red" are equal.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& n : kNames)
        if (n.name == lower) return from_rgb(n.rgb);
    return std::nullopt;
}

// For callers with no fallback: the exception carries the text, so a mistyped name can be found.
Rgba to_color(std::string_view text) {
    if (auto c = parse_color(text)) return *c;
    throw std::invalid_argument("invalid colour: '" + std::string(text) + "'");
}

}  // namespace plot
