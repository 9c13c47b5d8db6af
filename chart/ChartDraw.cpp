// The live view: clear cycle, bands, growing curve and axes, actual and peak.
#include <cstdint>
#include <iostream>
#include <span>

#include "chart/Chart.h"
#include "records/NumFormat.h"
#include "records/Units.h"

namespace {

// A label's number: two decimals, then its shortest text (165.0, 12.35).
std::string number_text(double v) { return format_real(round_decimals(v, 2)); }

// How far a label stands off its line: the integer part shifted right, so
// small values sit on their line and large ones clear it.
double label_offset(double v, int shift) { return static_cast<double>(static_cast<std::int64_t>(v) >> shift); }

}  // namespace

std::optional<double> Chart::band_in_unit(std::optional<double> cnm, Units_e unit) {
    // Lines stand where the values are, so bands, limits and the header's
    // texts come from the same numbers; only the labels round.
    if (!cnm || unit == Units_e::CNM) return cnm;
    return convert_from_to(Units_e::CNM, unit, *cnm, 1, exact_decimals(unit, BAND_CNM_DECIMALS));
}

void Chart::set_limit_interval_data(std::optional<double> y_lower_lim, std::optional<double> y_upper_lim) {
    _y_lower_lim = y_lower_lim;
    _y_upper_lim = y_upper_lim;
    if (_y_lower_lim && _y_upper_lim) {
        _y_lower_lim = band_in_unit(_y_lower_lim, get_unit());
        _y_upper_lim = band_in_unit(_y_upper_lim, get_unit());
    }
    if (const auto m = current_measure()) {
        m->y_lower_lim = y_lower_lim;
        m->y_upper_lim = y_upper_lim;
    }
}

void Chart::set_target_interval_data(std::optional<double> targ, std::optional<double> tol) {
    _y_target = targ;
    _y_tol = tol;
    if (_y_target && _y_tol) _y_target = band_in_unit(_y_target, get_unit());
    if (const auto m = current_measure()) {
        m->y_tol = tol;
        m->y_target = targ;
    }
}

std::shared_ptr<plot::Text> Chart::band_label(double x, double y, const std::string& text, const char* color,
                                              plot::VAlign_e va) {
    return ax->text(x, y, text, {.color = color, .ha = plot::HA_RIGHT, .va = va, .family = "serif", .size = "small"});
}

void Chart::_set_y_lims(double x) {
    if (!_y_lower_lim || !_y_upper_lim) return;
    const double lo = *_y_lower_lim;
    const double hi = *_y_upper_lim;
    ax->axhline(lo, {.color = "red", .width = 0.9});
    ax->axhline(hi, {.color = "red", .width = 0.9});
    text_lower_lim = band_label(x, lo - label_offset(lo, 5), "Torque Min: " + number_text(lo), "red", plot::VA_TOP);
    text_upper_lim = band_label(x, hi + label_offset(hi, 5), "Torque Max: " + number_text(hi), "red", plot::VA_BOTTOM);
}

void Chart::_set_y_targ_lims(double x) {
    if (!_y_target || !_y_tol) return;
    const double target = *_y_target;
    const double target_perc = target / 100.0 * *_y_tol;
    const double upper = target + target_perc;
    const double lower = target - target_perc;
    ax->axhline(target, {.color = "#219633", .width = 0.7, .style = plot::LS_DASHED});
    ax->axhline(upper, {.color = "#219633", .width = 0.7});
    ax->axhline(lower, {.color = "#219633", .width = 0.7});
    const double delta = label_offset(target, 6);
    // The name stands at the start of the time axis, the band's numbers at its
    // end: under the numbers a narrow band would put it over the lower one.
    text_targ =
        ax->text(0.0, target - delta, "Torque Target: " + number_text(target),
                 {.color = "green", .ha = plot::HA_LEFT, .va = plot::VA_TOP, .family = "serif", .size = "small"});
    text_targ_upper_lim = band_label(x, upper + delta, number_text(upper), "green", plot::VA_BOTTOM);
    text_targ_lower_lim = band_label(x, lower - delta, number_text(lower), "green", plot::VA_TOP);
}

void Chart::clear_cycle(double x_max, double y_max) {
    ax->clear();
    line = ax->plot({}, {}, {.color = "#5a9ced", .width = 0.9});
    text_lower_lim = text_upper_lim = text_targ = text_targ_upper_lim = text_targ_lower_lim = nullptr;
    if (_y_lower_lim && _y_upper_lim) {
        y_max = *_y_upper_lim + *_y_upper_lim / 10;
        _set_y_lims(x_max);
    }
    _set_y_targ_lims(x_max);
    ax->set_title("TORQUE VS TIME");
    ax->set_xlabel("TIME [sec]");
    ax->set_ylabel(get_y_label_string());
    ax->set_xlim(0, std::nullopt);
    // A range of nothing (limits at 0) cannot be shown.
    ax->set_ylim(0, y_max > 0 ? y_max : 1.0);
    cv->draw();
    _label_x = x_max;
}

void Chart::follow(const std::shared_ptr<Measure>& shown) {
    // The curve is the measure's own points, never a copy: a pass costs the
    // columns of the new samples, and an edit (the unit's peak) one redraw.
    auto points = shown->shared_points();
    if (line->shared_points() != points)
        line->share_data(std::move(points));
    else
        line->sync();
}

std::shared_ptr<plot::Line> Chart::_animate(std::optional<int> /*interval*/) {
    double x_max = ax->get_xlim().hi;
    double y_max = ax->get_ylim().hi;
    if (is_flag_to_clear()) {
        clear_done();
        clear_cycle(x_max, y_max);
        return line;
    }
    if (is_hidden_until_new_measure()) return line;
    std::shared_ptr<Measure> shown;
    if (is_free_run()) {
        shown = only_one_measure_ptr();
    } else {
        // The measure receiving samples, which need not have the highest id.
        shown = current_measure();
        if (!shown) return line;
    }
    try {
        if (!shown->y_list().empty()) {
            const double last_t = shown->t_list().back();
            const double peak = shown->max();
            if (last_t > x_max) {
                x_max = last_t + last_t / 4;
                ax->set_xlim(std::nullopt, x_max);
            }
            if (peak > y_max) {
                y_max = peak + peak / 4;
                ax->set_ylim(std::nullopt, y_max);
            }
            if (x_max != _label_x) {
                for (const auto& label : {text_lower_lim, text_upper_lim, text_targ_lower_lim, text_targ_upper_lim})
                    if (label) label->set_x(x_max);
                _label_x = x_max;
            }
        }
        follow(shown);
        cv->draw();
        if (!shown->y_list().empty()) {
            _tq_actual = round_decimals(shown->y_list().back(), 2);
            _tq_peak = round_decimals(shown->max(), 2);
        }
        show_values();
    } catch (const std::exception& e) {
        std::cout << "_animate " << e.what() << std::endl;
    }
    return line;
}

void Chart::update_chart() { _animate(); }

plot::Animation& Chart::update_chart_auto(int interval) {
    animation_func = std::make_unique<plot::Animation>(*cv, interval, [this](int frame) { _animate(frame); });
    return *animation_func;
}
