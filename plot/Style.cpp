/*
 * Holds the one PlotStyle that use_style replaces as a whole, so no setting of the former style
 * survives a switch. Both builders start from the struct's defaults and set what differs.
 */
#include "plot/Style.h"

#include <stdexcept>
#include <string>

namespace plot {
namespace {

PlotStyle default_style() {
    PlotStyle s;
    s.color_cycle = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                     "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    return s;
}

PlotStyle ggplot_style() {
    PlotStyle s;
    s.axes_face = "#E5E5E5";
    s.axes_edge = "white";
    s.axes_edge_width = 1.0;
    s.grid = true;
    s.grid_color = "white";
    s.grid_width = 0.8;
    s.tick_color = "#555555";
    s.label_color = "#555555";
    s.title_scale = 1.44;
    s.label_scale = 1.2;
    s.tick_scale = 0.833;
    s.color_cycle = {"#E24A33", "#348ABD", "#988ED5", "#777777", "#FBC15E", "#8EBA42", "#FFB5B8"};
    return s;
}

// Built on first use, so even a static initializer elsewhere gets a complete style.
PlotStyle& style_slot() {
    static PlotStyle s = default_style();
    return s;
}

}  // namespace

void use_style(std::string_view name) {
    if (name == "ggplot")
        style_slot() = ggplot_style();
    else if (name == "default")
        style_slot() = default_style();
    else
        throw std::invalid_argument("unknown plot style: '" + std::string(name) + "'");
}

// Refers to the shared slot: a later use_style shows through it, so copy the style to keep it.
const PlotStyle& current_style() { return style_slot(); }

}  // namespace plot
