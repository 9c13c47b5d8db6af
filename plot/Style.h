#pragma once
// The process-wide look of every figure made after `use_style`.
#include <string>
#include <string_view>
#include <vector>

namespace plot {

struct PlotStyle {
    std::string figure_face = "white";
    std::string axes_face = "white";
    std::string axes_edge = "black";
    double axes_edge_width = 0.8;  // points
    bool grid = false;
    std::string grid_color = "#b0b0b0";
    double grid_width = 0.8;            // points
    std::string tick_color = "black";   // tick marks and tick labels
    std::string label_color = "black";  // title and captions
    double font_points = 10;            // "medium"
    double title_scale = 1.2;           // relative to font_points
    double label_scale = 1.0;
    double tick_scale = 1.0;
    std::string font_family = "sans-serif";
    double margin = 0.05;     // autoscale margin, fraction of the data span
    double line_width = 1.5;  // points
    std::vector<std::string> color_cycle;
};

// "default" or "ggplot" (grey face, white grid, its colour cycle).
// Throws std::invalid_argument for other names.
void use_style(std::string_view name);
const PlotStyle& current_style();

}  // namespace plot
