// Resets asked for on the unit: a program reset discards the current run, a
// screw reset withdraws the last result. The unit is acknowledged only after
// RESET_DONE, so it is sent whatever went wrong before.
#include <exception>
#include <iostream>
#include <functional>
#include <utility>

#include "app/Gui.h"

namespace {

// The answer the worker waits for, on every way out of a handler.
class ResetDone {
public:
    explicit ResetDone(std::function<void()> send) : _send(std::move(send)) {}
    ~ResetDone() {
        try {
            _send();
        } catch (const std::exception& e) {
            std::cout << "RESET_DONE not sent: " << e.what() << std::endl;
        }
    }
    ResetDone(const ResetDone&) = delete;
    ResetDone& operator=(const ResetDone&) = delete;

private:
    std::function<void()> _send;
};

}  // namespace

void Gui::_reset_live_view() {
    acq_chart_obj->hide_until_new_measure();
    // The pass shows the chart's peak for peak programs: not the withdrawn one.
    acq_chart_obj->_tq_peak = 0.0;
    actual_display_obj->update({.tq_actual = 0.0, .tq_peak = 0.0, .status = display::READY});
    if (_prg_mode == PRG_MODE_FIRST_PEAK) actual_display_obj->update({.max_peak = 0.0, .max_peak_over = false});
}

void Gui::_qcode_reset_prg(const Message&) {
    const ResetDone answer([this] { _put(Message(QCode_e::RESET_DONE)); });
    try {
        if (const auto report = acq_chart_obj->get_tracker(0, true)) {
            const bool empty = report->_l_idx <= report->_f_idx;
            const int under_way = acq_chart_obj->get_curr_measure_id();
            for (; report->_l_idx > report->_f_idx; --report->_l_idx) table_obj->remove_last_row();
            table_obj->remove_last_prg();
            // The report's curves go by id, those of tightenings that never
            // got a row among them; without a first result the curve of a
            // tightening under way is the report's only one.
            if (acq_chart_obj->is_free_run()) {
                acq_chart_obj->_remove_last_tracker();
            } else {
                acq_chart_obj->remove_last_measure_group();
                if (empty && !_row_carries(under_way)) acq_chart_obj->remove_measure(under_way);
            }
            table_obj->reset_header();
        }
    } catch (const std::exception& e) {
        std::cout << "_qcode_reset_prg exception: " << e.what() << std::endl;
    }
    _reset_live_view();
}

void Gui::_qcode_reset_screw(const Message& packet) {
    const ResetDone answer([this] { _put(Message(QCode_e::RESET_DONE)); });
    try {
        const TableData& recalculated_data = packet.get<TableData>(1);
        table_obj->set_header(recalculated_data);
        const auto report = acq_chart_obj->get_tracker(0, true);
        // Only a result of the current run is withdrawn, and only while the
        // chart keeps its measures; rows of earlier reports stay as they are.
        if (report && report->_l_idx > report->_f_idx && !acq_chart_obj->is_free_run() &&
            !table_obj->_permanent_rows.empty()) {
            const auto withdrawn = static_cast<int>(table_obj->_permanent_rows.back().first);
            acq_chart_obj->remove_measure(withdrawn);
            table_obj->remove_last_row();
            --report->_l_idx;
            report->update_only_tbl_data(recalculated_data);
            if (report->_l_idx <= report->_f_idx) {
                table_obj->remove_last_prg();
                acq_chart_obj->_remove_last_tracker();
                table_obj->reset_header();
            }
        }
    } catch (const std::exception& e) {
        std::cout << "_qcode_reset_screw exception: " << e.what() << std::endl;
    }
    _reset_live_view();
}
