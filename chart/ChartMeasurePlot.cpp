// A finished measure drawn once, with the bands it was measured against.
#include <algorithm>
#include <iostream>

#include "chart/Chart.h"
#include "records/NumFormat.h"
#include "records/Units.h"

void Chart::plot_measure(const Measure* measure, const std::optional<std::array<double, 4>>& stats_data_array) {
    if (measure == nullptr) return;
    ax->clear();
    text_lower_lim = text_upper_lim = text_targ = text_targ_upper_lim = text_targ_lower_lim = nullptr;

    // Curve, bands and caption all in the unit the measure was recorded in.
    const Units_e unit = measure->unit;
    ax->set_title("TORQUE VS TIME");
    ax->set_xlabel("TIME [sec]");
    ax->set_ylabel("TORQUE [" + get_unit_as_str(unit).value_or("cNm") + " ]");

    const auto& t = measure->t_list();
    double t_max = t.empty() ? 0.0 : measure->t_max();
    t_max += t_max / 4;
    if (!(t_max > 0)) t_max = 1.0;  // an empty or one-sample measure still gets a time axis
    double y_max = measure->get_max_yval();
    std::cout << format_real(y_max) << std::endl;
    ax->set_xlim(0, t_max);

    const auto in_unit = [unit](std::optional<double> v) { return band_in_unit(v, unit); };
    _y_tol = measure->y_tol;
    _y_target = in_unit(measure->y_target);
    _y_lower_lim = in_unit(measure->y_lower_lim);
    _y_upper_lim = in_unit(measure->y_upper_lim);
    if (_y_upper_lim && *_y_upper_lim > y_max) y_max = *_y_upper_lim;
    y_max += y_max / 4;
    ax->set_ylim(0, y_max > 0 ? y_max : 1.0);

    if (stats_data_array) {
        const char* names[] = {"CM:  ", "CMK: ", "AVG: ", "STD: "};
        for (std::size_t k = 0; k < 4; ++k) {
            ax->text(0.95, 0.95 - 0.05 * static_cast<double>(k), names[k] + format_real((*stats_data_array)[k]),
                     {.color = "dimgray",
                      .ha = plot::HA_RIGHT,
                      .va = plot::VA_TOP,
                      .family = "serif",
                      .size = "medium",
                      .coords = plot::COORDS_AXES});
        }
    }
    _set_y_targ_lims(t_max);
    _set_y_lims(t_max);
    // The stored curve is drawn as it stands, without a copy: a long tightening
    // would otherwise take its size again in memory and stall the window.
    ax->plot({}, {}, {.color = "#5a9ced", .width = 0.9})->share_data(measure->shared_points());
    // Drawn once the window is idle: the pass that brings a result also
    // redraws the live chart, and the two together would hold it too long.
    cv->draw_idle();
}

void Chart::plot_measure_from_id(int measure_id) {
    if (const auto m = find_measure(measure_id)) plot_measure(m.get());
}
