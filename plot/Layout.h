#pragma once
// Where everything goes, in pixels (origin top left, y down), before any
// drawing: the axes box, the ticks with their labels, the legend box.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Axes.h"

namespace plot {

class Figure;

struct TextExtent {
    double width = 0, height = 0;
    double baseline = 0;  // from the top of the box
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextExtent measure(std::string_view text, std::string_view family, double pixels) const = 0;
};

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    bool operator==(const Box&) const = default;
};

// Data <-> pixel mapping of an axes box.
struct Transform {
    Box box;
    Limits xl, yl;  // never of zero width (see nonsingular)
    double px(double x) const { return box.x + (x - xl.lo) / (xl.hi - xl.lo) * box.w; }
    double py(double y) const { return box.y + box.h - (y - yl.lo) / (yl.hi - yl.lo) * box.h; }
    double data_x(double px) const { return xl.lo + (px - box.x) / box.w * (xl.hi - xl.lo); }
    double data_y(double py) const { return yl.lo + (box.y + box.h - py) / box.h * (yl.hi - yl.lo); }
    bool operator==(const Transform&) const = default;
};

struct Tick {
    double value = 0;
    double pos = 0;  // pixel x (x axis) or y (y axis)
    std::string label;
    bool operator==(const Tick&) const = default;
};

enum LegendCorner_e { LEGEND_UPPER_RIGHT = 0, LEGEND_UPPER_LEFT = 1, LEGEND_LOWER_LEFT = 2, LEGEND_LOWER_RIGHT = 3 };

struct LegendLayout {
    Box box;
    LegendCorner_e corner = LEGEND_UPPER_RIGHT;
    std::vector<size_t> lines;  // indices into Axes::lines(), top to bottom
    double font_px = 0, row_h = 0, row_gap = 0, pad = 0, handle_w = 0, handle_gap = 0;
    bool operator==(const LegendLayout&) const = default;
};

struct FigureLayout {
    bool has_axes = false;
    Transform tf;
    std::vector<Tick> xticks, yticks;
    double tick_px = 0, label_px = 0, title_px = 0, tick_len = 0, tick_pad = 0;
    std::optional<LegendLayout> legend;
    bool operator==(const FigureLayout&) const = default;
};

double points_to_px(double points, double dpi);

FigureLayout compute_layout(const Figure& fig, const TextMeasurer& m);

// The corner (upper right, upper left, lower left, lower right: first wins a
// tie) whose w x h box, `pad` pixels inside the axes, hides the fewest of the
// `texts` boxes and, among those, covers the fewest points of the axes' lines.
LegendCorner_e best_legend_corner(const Axes& ax, const Transform& tf, double w, double h, double pad,
                                  const std::vector<Box>& texts = {});
// Where a text of the axes is drawn, in pixels.
Box text_box(const Text& t, const Transform& tf, const TextMeasurer& m, double dpi);
Box legend_box(LegendCorner_e corner, const Box& axes, double w, double h, double pad);

}  // namespace plot
