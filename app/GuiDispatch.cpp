// The processing pass: every message from the worker to the handler that the
// table names for its code.
#include <algorithm>
#include <exception>
#include <iostream>

#include "app/Gui.h"

void Gui::_build_handler_table() {
    using Q = QCode_e;
    _codes_funcs = {
        {Q::NONE, nullptr},
        {Q::CONNECTED, &Gui::_qcode_connected},
        {Q::CONNECTION_FAILED, &Gui::_qcode_connection_failed},
        {Q::DISCONNECTED, &Gui::_qcode_disconnected},
        {Q::PROGRESS, &Gui::_qcode_progress},
        {Q::DOWNLOADED_DATA_AVAILABLE, &Gui::_qcode_downloaded_data_available},
        {Q::APPEND_TQ_MIN_AND_MAX, &Gui::_qcode_append_tq_min_and_max},
        {Q::APPEND_SAMPLES, &Gui::_qcode_append_samples},
        {Q::APPEND_TABLE_DATA, &Gui::_qcode_append_table_data},
        {Q::UPLOAD_TO_UNIT_ENDED, &Gui::_qcode_update_to_unit_ended},
        {Q::UPLOAD_FORBIDDEN, &Gui::_qcode_upload_forbidden},
        {Q::DOWNLOAD_NOT_READY, &Gui::_qcode_dwld_upld_not_ready},
        {Q::UPLOAD_NOT_READY, &Gui::_qcode_dwld_upld_not_ready},
        {Q::RESET_SCREW_FROM_UNIT, &Gui::_qcode_reset_screw},
        {Q::RESET_PRG_FROM_UNIT, &Gui::_qcode_reset_prg},
        {Q::INCOMPATIBLE_FW_MINOR, &Gui::_qcode_incompatible_unit},
        {Q::INCOMPATIBLE_FW_MAJOR, &Gui::_qcode_incompatible_unit},
        {Q::UNKNOWN_UNIT, &Gui::_qcode_incompatible_unit},
        {Q::TQ_MAX_AS_STR, &Gui::_qcode_tq_max_as_str},
        {Q::DOWNLOAD_INCOMPLETE, &Gui::_qcode_download_incomplete},
    };
}

void Gui::process() {
    if (g_queue) {
        while (auto packet = g_queue->get_nowait()) _dispatch(*packet);
    }
    if (_flag_connected_curr) _redraw_live();
}

void Gui::_dispatch(const Message& packet) {
    const auto entry = std::find_if(_codes_funcs.begin(), _codes_funcs.end(),
                                    [&](const auto& e) { return e.first == packet.code; });
    if (entry == _codes_funcs.end() || !entry->second) return;
    // One failing handler must not cost the others their messages, nor stop
    // the passes that follow: it is reported and the pass goes on.
    try {
        (this->*(entry->second))(packet);
    } catch (const std::exception& e) {
        std::cout << "gui process QCode_e." << qcode_name(packet.code) << " exception: " << e.what() << std::endl;
    } catch (...) {
        std::cout << "gui process QCode_e." << qcode_name(packet.code) << " exception: unknown error" << std::endl;
    }
}

// Once per pass, after every message of the pass: a burst of samples costs one redraw.
void Gui::_redraw_live() {
    acq_chart_obj->update_chart();
    // For a peak program the large number follows the peak so far.
    if (_global_mode != GLOBAL_MODE_FREERUN && _prg_mode == PRG_MODE_PEAK)
        actual_display_obj->update({.tq_actual = acq_chart_obj->get_peak_value()});
}
