// The end of a torque-target tightening: the unit's peak text (typed by
// auto-paste) and the result, which becomes the report's next row, the report
// chart's curve and the display's verdict.
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "app/Gui.h"
#include "app/XdoKeystrokes.h"
#include "tk/Call.h"

namespace {

// The unit's peak text as a number: a plain decimal, point or comma.
std::optional<double> peak_value(const std::string& text) {
    const auto plain = autopaste_text(text);
    if (!plain) return std::nullopt;
    std::string s;
    for (char c : *plain)
        if (c != ' ' && c != '\t' && c != '+') s += c == ',' ? '.' : c;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

Keystrokes& Gui::_keystrokes() {
    if (_services.keystrokes) return *_services.keystrokes;
    if (!_own_keystrokes) _own_keystrokes = std::make_unique<XdoKeystrokes>(tk::call({"winfo", "screen", "."}).str());
    return *_own_keystrokes;
}

void Gui::_qcode_tq_max_as_str(const Message& packet) {
    _tq_max_as_str.reset();
    try {
        _tq_max_as_str = packet.get<std::string>(1);
    } catch (const std::exception&) {
        return;  // no text: the result shows the unit's own actual torque
    }
    if (_autopaste_mode != 1 && _autopaste_mode != 2) return;
    // Whatever the link carries ends up in another program's window: only
    // a plain number is ever typed.
    const auto text = autopaste_text(*_tq_max_as_str);
    if (!text) {
        std::cout << "auto-paste: peak text is not a plain number, nothing typed" << std::endl;
        return;
    }
    _keystrokes().type(*text, _autopaste_mode == 2);
}

void Gui::_qcode_append_table_data(const Message& packet) {
    // One tightening's peak text serves its own result only.
    const std::optional<std::string> peak_text = std::exchange(_tq_max_as_str, std::nullopt);
    if (_global_mode == GLOBAL_MODE_FREERUN) return;

    const std::int64_t worker_id = packet.get_int(1);
    const TableData& tbl = packet.get<TableData>(2);
    // The chart's id of the tightening; a result of none it follows pairs
    // with no curve (a curve carried by a row is never a second row's).
    const std::optional<int> measure_id = _store_id_of(worker_id);
    // Its curve is complete: nothing later joins it.
    if (measure_id) _acq_ids.reset();
    acq_chart_obj->update_curr_tracker_with_data(tbl, measure_id);
    table_obj->set_header(tbl);
    // By id: a tightening whose result never came keeps its own measure.
    const std::shared_ptr<Measure> last_measure =
        measure_id && !_row_carries(*measure_id) ? acq_chart_obj->find_measure(*measure_id) : nullptr;
    if (!last_measure) return;  // the reports were deleted meanwhile

    std::optional<double> tq;
    if (peak_text) {
        tq = peak_value(*peak_text);
        if (!tq) std::cout << "result: peak text '" << *peak_text << "' unreadable, unit's actual torque shown" << std::endl;
    }
    if (tq && _prg_mode == PRG_MODE_PEAK && last_measure->sample_cnt() > 0) {
        acq_chart_obj->_tq_peak = *tq;
        const Sample peak{last_measure->get_max_xval(), *tq, last_measure->get_max_tval()};
        last_measure->substitute_sample(peak, last_measure->get_max_idx());
    }
    const bool group_id_incremented = packet.get_int(4) != 0;
    table_obj->track_last_measure(*last_measure);
    if (tq) {
        // The row shows the unit's peak as the unit formatted it, unconverted.
        table_obj->_table_data.set_datafield_value(table_obj->_table_data.id_actual, *tq);
        table_obj->insert_row(group_id_incremented, true);
    } else {
        table_obj->insert_row(group_id_incremented);
    }
    chart_obj->plot_measure(last_measure.get());

    if (_prg_mode == PRG_MODE_PEAK || _prg_mode == PRG_MODE_FIRST_PEAK) {
        const Status_e status = tbl.get_datafield_bool(tbl.id_result) ? display::OK : display::NOK;
        const double actual = _prg_mode == PRG_MODE_PEAK ? acq_chart_obj->get_peak_value()
                                                         : tq.value_or(acq_chart_obj->get_actual_value());
        actual_display_obj->update({.tq_actual = actual, .status = status});
    } else if (_prg_mode == PRG_MODE_TRACK) {
        actual_display_obj->update({.tq_actual = 0, .status = display::READY});
    }
    if (_prg_mode == PRG_MODE_FIRST_PEAK) {
        const double max_peak = acq_chart_obj->get_peak_value();
        actual_display_obj->update({.max_peak = max_peak, .max_peak_over = std::abs(max_peak) > std::abs(_tq_max_disp)});
    }

    const bool autosave_on = _autosave_path && !_autosave_path->empty();
    const auto reports = static_cast<int>(acq_chart_obj->m_trackers.size());
    if (group_id_incremented && autosave_on && reports > 1) _autosave_report(reports - 2);
}
