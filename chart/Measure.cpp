#include "chart/Measure.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view kOutside = "index out of range";

void say(std::string_view what, std::string_view error) { std::cout << what << error << std::endl; }

}  // namespace

void Measure::append_sample(const Sample& sample_tuple) {
    if (_t_max_known && (points().empty() || _t_max < sample_tuple.seconds)) _t_max = sample_tuple.seconds;
    points().append(sample_tuple.seconds, sample_tuple.torque);
    _x_list.push_back(static_cast<std::int32_t>(sample_tuple.number));
    if (points().size() == 1) {
        _max = sample_tuple.torque;
        _max_idx = 0;
    } else if (sample_tuple.torque > _max) {
        _max = sample_tuple.torque;
        _max_idx = sample_cnt() - 1;
    }
}

double Measure::t_max() const {
    if (points().empty()) return 0.0;
    if (!_t_max_known) {
        _t_max = *std::max_element(t_list().begin(), t_list().end());
        _t_max_known = true;
    }
    return _t_max;
}

int Measure::get_max_idx() const { return _max_idx; }

std::int64_t Measure::get_max_xval() const {
    if (_max_idx < 0 || _max_idx >= sample_cnt()) {
        say("get_max_xval ex :", kOutside);
        return 0;
    }
    return _x_list[static_cast<std::size_t>(_max_idx)];
}

double Measure::get_max_yval() const { return _max; }

double Measure::get_max_tval() const {
    if (_max_idx < 0 || _max_idx >= sample_cnt()) {
        say("get_max_tval ex :", kOutside);
        return 0.0;
    }
    return t_list()[static_cast<std::size_t>(_max_idx)];
}

bool Measure::substitute_sample(const Sample& sample_tuple, int idx) {
    if (idx < 0 || idx >= sample_cnt()) {
        say("substitute_sample exception :", kOutside);
        return false;
    }
    const auto i = static_cast<std::size_t>(idx);
    const double old_t = t_list()[i];
    // The latest time stays known unless the latest sample moved earlier: the
    // unit's peak keeps its sample's time, and a look over a long curve here
    // would stall the pass that shows the result.
    if (_t_max_known) {
        if (sample_tuple.seconds >= _t_max)
            _t_max = sample_tuple.seconds;
        else if (old_t == _t_max)
            _t_max_known = false;
    }
    points().set(i, sample_tuple.seconds, sample_tuple.torque);
    _x_list[i] = static_cast<std::int32_t>(sample_tuple.number);
    ++_edits;
    const double torque = sample_tuple.torque;
    if (std::isnan(torque) || std::isnan(_max)) {
        find_peak();  // a gap in the curve: the peak as a full look finds it
    } else if (idx == _max_idx && torque >= _max) {
        _max = torque;  // still the earliest of the greatest: every earlier sample was below the old peak
    } else if (torque > _max || (torque == _max && idx < _max_idx)) {
        _max = torque;
        _max_idx = idx;
    } else if (idx == _max_idx) {
        // The unit's own peak may be lower than the sample it replaces: the peak
        // read afterwards must be a sample the curve still holds.
        find_peak();
    }
    // Otherwise a sample below the peak changed and the peak stands; a scan of
    // a long curve here would stall the pass that shows the result.
    return true;
}

bool Measure::remove_sample(std::optional<int> idx) {
    if (points().empty()) {
        say("remove_sample exception: ", "empty measure");
        return false;
    }
    const int at = idx.value_or(sample_cnt() - 1);
    if (at < 0 || at >= sample_cnt()) return true;
    _t_max_known = false;
    const auto i = static_cast<std::size_t>(at);
    points().erase(i);
    _x_list.erase_at(i);
    ++_edits;
    if (at == _max_idx) {
        if (points().empty()) {
            say("remove_sample exception: ", "no sample left");
            return false;
        }
        find_peak();
    } else if (at < _max_idx) {
        --_max_idx;  // the peak sample moved one place down
    }
    return true;
}

void Measure::clear() {
    _t_max_known = true;
    _t_max = 0.0;
    ++_edits;
    points().clear();
    _x_list.clear();
    _id = 0;
    _max = 0.0;
    _max_idx = 0;
    y_upper_lim = 0.0;
    y_lower_lim = 0.0;
    y_target = 0.0;
    y_tol = 0.0;
}

void Measure::shrink_to_fit() {
    // Only the room beyond the samples goes: a line drawing them sees the same values.
    points().shrink_to_fit();
    _x_list.shrink_to_fit();
}

void Measure::find_peak() {
    // The earliest of equal torques is the peak, as while appending.
    _max_idx = 0;
    const auto& y = y_list();
    _max = y.empty() ? _max : y.front();
    for (std::size_t i = 1; i < y.size(); ++i) {
        if (y[i] > _max) {
            _max = y[i];
            _max_idx = static_cast<int>(i);
        }
    }
}
