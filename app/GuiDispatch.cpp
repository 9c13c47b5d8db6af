// The processing pass: every message from the worker to the handler that the
// table names for its code.
#include <algorithm>
#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <iostream>

#include "app/Gui.h"
#include "tk/Functions.h"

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

// A pass takes messages and draws its frame in about PASS_TIME_BUDGET and
// leaves the rest to the next pass, so a flood never keeps the window from
// its events. Its
// handling time per message sets g_queue's bound (about QUEUE_WORK of the
// window's own work): a worker further ahead than that stops reading the unit.
void Gui::process() {
    // While a file dialog waits, a handler's box or dialog could not open over
    // it (the toolkit's file dialogs share one window and one answer): the
    // messages wait for its answer, as they do behind a handler's own box.
    if (g_queue && !_dialogs.file_dialog_open()) {
        using steady = std::chrono::steady_clock;
        const steady::time_point start = steady::now();
        steady::time_point now = start;
        std::size_t taken = 0;
        // The frame that ends the pass is counted in at what the last one
        // took: with a frame drawn whole now and then (the time axis grew)
        // the window still answers within a few budgets.
        const auto budget = std::max<std::chrono::nanoseconds>(PASS_TIME_BUDGET - _last_redraw, PASS_TIME_BUDGET / 4);
        // The clock is read every few messages: a message costs about as
        // much as a reading.
        constexpr std::size_t CLOCK_EVERY = 8;
        while (now - start < budget) {
            auto packet = g_queue->get_nowait();
            if (!packet) break;
            _dispatch(*packet);
            if (++taken % CLOCK_EVERY == 0) now = steady::now();
        }
        now = steady::now();
        _fit_queue_bound(taken, now - start);
        if (!g_queue->empty()) {
            _behind = true;
        } else if (_behind) {
            _behind = false;
            // A moment later: the pass that caught up (often the one that
            // shows the result) and the drawings that follow it come first.
            _give_back_timer = tk::after(GIVE_BACK_DELAY_MS, [this] { _give_back_memory(); });
        }
    }
    if (!_flag_connected_curr) return;
    const auto redraw_start = std::chrono::steady_clock::now();
    _redraw_live();
    _last_redraw = std::chrono::steady_clock::now() - redraw_start;
}

// After a flood the memory of its messages is free but still held by the
// allocator, most of it in the worker thread's arena; once the window has
// caught up it goes back to the system. On a thread of its own: the
// allocator gives it back run of pages by run of pages, tens of
// milliseconds the window need not wait for. That thread shares nothing
// but the allocator, which locks itself.
void Gui::_give_back_memory() {
#if defined(__GLIBC__)
    if (_give_back_thread.joinable()) _give_back_thread.join();
    _give_back_thread = std::jthread([] { malloc_trim(0); });
#endif
}

void Gui::_fit_queue_bound(std::size_t taken, std::chrono::nanoseconds spent) {
    // Time and messages of the recent passes, the older ones weighing less:
    // a pass counts by its messages, so a short one that met a slow moment
    // (the first write of a fresh page of memory) cannot make the cost of
    // every message look a hundred times higher.
    constexpr double KEEP = 0.875;
    if (taken > 0) {
        _cost_time_ns = KEEP * _cost_time_ns + static_cast<double>(spent.count());
        _cost_messages = KEEP * _cost_messages + static_cast<double>(taken);
    }
    // A few messages say little about the cost of many: until enough were
    // measured, the bound stays at its least.
    constexpr double MIN_SAMPLE = 16;
    std::size_t bound = QUEUE_BOUND_MIN;
    if (_cost_messages >= MIN_SAMPLE && _cost_time_ns > 0) {
        const double cost_ns = _cost_time_ns / _cost_messages;
        const double fits = static_cast<double>(std::chrono::nanoseconds(QUEUE_WORK).count()) / cost_ns;
        bound = fits < static_cast<double>(QUEUE_BOUND_MAX) ? static_cast<std::size_t>(fits) : QUEUE_BOUND_MAX;
        bound = std::max(bound, QUEUE_BOUND_MIN);
    }
    if (bound != g_queue->bound()) g_queue->set_bound(bound);
}

void Gui::_dispatch(const Message& packet) {
    // The main window was closed while a handler of this pass waited in a
    // box: the rest of the pass has no window left to show anything in. Once
    // the close is decided nothing more is handled either: a result would
    // type its torque into another program after this one was closed.
    if (_closing || tk::main_window_count() == 0) return;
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
    if (tk::main_window_count() == 0) return;  // closed during this pass
    acq_chart_obj->update_chart();
    // For a peak program the large number follows the peak so far.
    if (_global_mode != GLOBAL_MODE_FREERUN && _prg_mode == PRG_MODE_PEAK)
        actual_display_obj->update({.tq_actual = acq_chart_obj->get_peak_value()});
}
