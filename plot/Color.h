#pragma once
// Colours as the chart code writes them: "#rrggbb", "#rgb", "#rrggbbaa" or a
// CSS/X11 name ("red", "dimgray", "slategrey"); "C0".."C9" pick the style's cycle.
#include <optional>
#include <string_view>

namespace plot {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

std::optional<Rgba> parse_color(std::string_view text);
// Throws std::invalid_argument naming the text when it is no colour.
Rgba to_color(std::string_view text);

}  // namespace plot
