// The start of each tightening and its samples: both charts take the
// acquisition's unit, the live chart opens the tightening's measure with its
// bands, the display its mode line and target, and a new program run opens
// a report.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/Gui.h"
#include "records/Units.h"

namespace {

// A unit code outside the five units cannot label an axis; the tightening is
// still followed, shown in cNm.
int shown_unit(std::int64_t unit) {
    if (unit >= 0 && unit < static_cast<std::int64_t>(UNITS_AS_STRINGS.size())) return static_cast<int>(unit);
    std::cout << "acquisition start: unit " << unit << " unknown, cNm taken" << std::endl;
    return Units_e::CNM;
}

}  // namespace

bool Gui::_row_carries(std::int64_t measure_id) const {
    // Rows follow the tightenings, so a match is near the end.
    const auto& rows = table_obj->_permanent_rows;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (it->first == measure_id) return true;
    return false;
}

int Gui::_store_id_for(std::int64_t worker_id) {
    // Measures stay in the order of their tightenings (a program reset drops
    // every measure from its report's first on), so the worker's id is taken
    // only after every kept one.
    Chart& live = *acq_chart_obj;
    const auto id = static_cast<int>(worker_id);
    const auto last = live.get_last_measure();
    if (!last || last->id() < id) return id;
    // The last tightening, whose result never came: this one starts that
    // curve afresh instead of extending it.
    if (last->id() == id && !_row_carries(worker_id)) {
        live.remove_measure(id);
        return id;
    }
    // An id a row carries, or one among the kept ones: a new one after them.
    return last->id() + 1;
}

std::optional<int> Gui::_store_id_of(std::int64_t worker_id) const {
    if (_acq_ids && _acq_ids->worker == worker_id) return _acq_ids->store;
    return std::nullopt;
}

std::string Gui::_get_mode_str() const {
    if (_global_mode != GLOBAL_MODE_TARGET) return "";
    static const std::map<int, std::string> names = {
        {PRG_MODE_PEAK, "PEAK"}, {PRG_MODE_TRACK, "TRACK"}, {PRG_MODE_FIRST_PEAK, "FIRST PEAK"}};
    const auto it = names.find(_prg_mode);
    return "MODE: " + (it == names.end() ? std::string("?") : it->second);
}

void Gui::_qcode_append_tq_min_and_max(const Message& packet) {
    const PrgsData& first_prg = _program_records().front();
    const auto k = static_cast<double>(first_prg.get_datafield_multiplier(first_prg.id_tqmax));
    const double lower_lim = static_cast<double>(packet.get_int(1)) / k;
    const double upper_lim = static_cast<double>(packet.get_int(2)) / k;
    const double tq_targ = static_cast<double>(packet.get_int(3)) / k;
    const std::int64_t tol = packet.get_int(4);
    const std::int64_t screws = packet.get_int(5);
    const std::int64_t prg = packet.get_int(6);
    const std::int64_t measure_id = packet.get_int(7);
    const int unit = shown_unit(packet.get_int(8));
    _prg_mode = static_cast<int>(packet.get_int(9));
    _global_mode = static_cast<int>(packet.get_int(10));

    acq_chart_obj->set_measure_unit(unit);
    chart_obj->set_measure_unit(unit);
    _tq_max_disp = unit == Units_e::CNM ? upper_lim : convert_from_to(Units_e::CNM, unit, upper_lim);
    actual_display_obj->update({.mode_str = _get_mode_str(), .hide_max_peak = true});
    const std::string unit_str = get_unit_as_str(unit).value_or("cNm");

    if (_global_mode != GLOBAL_MODE_TARGET) {
        _acq_ids.reset();
        acq_chart_obj->keep_measures_history(false);
        acq_chart_obj->append_new_measure(0);
        acq_chart_obj->set_target_interval_data(std::nullopt, std::nullopt);
        acq_chart_obj->set_limit_interval_data(std::nullopt, std::nullopt);
        actual_display_obj->update({.tq_targ = 0.0, .unit_str = unit_str});
        return;
    }

    acq_chart_obj->keep_measures_history(true);
    const int store_id = _store_id_for(measure_id);
    _acq_ids = AcqIds{.worker = measure_id, .store = store_id};
    acq_chart_obj->append_new_measure(store_id);
    // After the measure opens, so that it records its own bands.
    acq_chart_obj->set_target_interval_data(tq_targ, static_cast<double>(tol));
    acq_chart_obj->set_limit_interval_data(lower_lim, upper_lim);
    actual_display_obj->update({.tq_targ = unit == Units_e::CNM ? tq_targ : convert_from_to(Units_e::CNM, unit, tq_targ),
                                .unit_str = unit_str});

    // A new program run: a count back at 0, one that fell behind the last
    // row's number, or another program (a report's target, tolerance and
    // statistics are one program's). Results always have a report to join.
    const auto report = acq_chart_obj->get_tracker(0, true);
    if (screws == 0 || screws + 1 < table_obj->_last_n || !report || report->get_prgnum() != prg) {
        acq_chart_obj->stop_curr_tracker(nullptr);
        acq_chart_obj->start_new_tracker(static_cast<int>(prg), _unit_sends_result_info,
                                         static_cast<int>(table_obj->_permanent_rows.size()));
        table_obj->append_prg(prg);
    }
}

void Gui::_qcode_append_samples(const Message& packet) {
    const std::int64_t this_id = packet.get_int(1);
    const auto& batch = packet.get<std::vector<Sample>>(2);
    if (acq_chart_obj->is_free_run()) {
        acq_chart_obj->save_samples(0, batch);
    } else if (const std::optional<int> store_id = _store_id_of(this_id)) {
        acq_chart_obj->save_samples(*store_id, batch);
    } else {
        // Never onto a curve that a row already carries.
        if (_dropped_samples_id != this_id)
            std::cout << "samples of measure " << this_id << " belong to no tightening under way, dropped" << std::endl;
        _dropped_samples_id = this_id;
        return;
    }
    _dropped_samples_id.reset();
    // The chart computes both values at its redraw, once per pass.
    const double shown =
        _global_mode == GLOBAL_MODE_FREERUN ? acq_chart_obj->get_peak_value() : acq_chart_obj->get_actual_value();
    actual_display_obj->update({.tq_actual = shown, .status = display::TIGHTENING});
}
