/*
 * Builds a ready chart in the constructor: figure, subplot, bands with labels, then the curve, and
 * last the axis limits. The handles stay public so that a benchmark can go on working with the
 * figure, the axes or the curve, and t_end keeps the time of the last point for anything that must
 * line up with the data.
 */
#pragma once
// The live chart as the benchmarks draw it: a curve of n points, limit and
// target lines with their labels, fixed limits, ggplot style.
#include <cmath>
#include <memory>
#include <vector>

#include "plot/Figure.h"

namespace bench {

struct PlotChart {
    std::unique_ptr<plot::Figure> fig;
    std::shared_ptr<plot::Axes> ax;
    std::shared_ptr<plot::Line> line;
    double t_end = 0;

    // points must be at least 1, because t.back() on an empty vector is undefined.
    explicit PlotChart(size_t points, int width = 900, int height = 500) {
        plot::use_style("ggplot");
        fig = std::make_unique<plot::Figure>(width, height);
        ax = fig->add_subplot();
        ax->set_title("TORQUE VS TIME");
        ax->set_xlabel("TIME [sec]");
        ax->set_ylabel("TORQUE [ cNm ]");
        std::vector<double> t(points), y(points);
        // Dividing by the point count stretches the slow sine over 0 to 3 rad at any size: with
        // 1000 points, i = 500 gives 1.5 rad and about 149.6 before the ripple of at most 8.
        for (size_t i = 0; i < points; ++i) {
            t[i] = static_cast<double>(i) * 1e-3;
            y[i] = 150 * std::sin(t[i] / (points * 1e-3) * 3.0) + 8 * std::sin(static_cast<double>(i) * 0.7);
        }
        // Read before the vectors are moved into the plot call, which may leave them empty.
        t_end = t.back();
        const struct {
            double y;
            const char* color;
            double width;
            plot::LineStyle_e style;
            const char* label;
            plot::VAlign_e va;
        } bands[] = {{100, "red", 0.9, plot::LS_SOLID, "Torque Min: 100.0", plot::VA_TOP},
                     {200, "red", 0.9, plot::LS_SOLID, "Torque Max: 200.0", plot::VA_BOTTOM},
                     {150, "#219633", 0.7, plot::LS_DASHED, "Torque Target: 150.0", plot::VA_TOP},
                     {165, "#219633", 0.7, plot::LS_SOLID, "165.0", plot::VA_BOTTOM},
                     {135, "#219633", 0.7, plot::LS_SOLID, "135.0", plot::VA_TOP}};
        for (const auto& b : bands) {
            ax->axhline(b.y, {.color = b.color, .width = b.width, .style = b.style});
            ax->text(t_end * 1.25, b.y, b.label,
                     {.color = b.color, .ha = plot::HA_RIGHT, .va = b.va, .family = "serif", .size = "small"});
        }
        line = ax->plot(std::move(t), std::move(y), {.color = "#5a9ced", .width = 0.9});
        // The right edge matches the x of the right-aligned labels, so they end there: 1000 points
        // give t_end 0.999 and an edge at 1.24875, leaving the last fifth free of curve.
        ax->set_xlim(0, t_end * 1.25);
        ax->set_ylim(0, 287.5);
    }
};

}  // namespace bench
