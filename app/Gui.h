#pragma once
// The main window: menus, the three tabs with their panels, the commands of
// the menus and the handlers of the worker's messages.
//
//   MessageQueue g, w;
//   RecordingDialogs dialogs;                       // or TkDialogs in the program
//   Gui gui(tk::Widget::root(), &g, &w, {.dialogs = &dialogs, .exit_process = [](int) {}});
//   gui.set_call_connect_cb([&] { worker.start_process_thread(); });
//   g.put(make_message(QCode_e::CONNECTION_FAILED, std::string("10.0.0.9")));
//   gui.process();                                  // "Failed to connect to 10.0.0.9!"
//
// Each concern lives in its own source file: construction and menus
// (Gui.cpp, GuiMenus.cpp), the processing pass (GuiDispatch.cpp), the
// connection (GuiConnection.cpp), transfers (GuiTransfer.cpp), configuration
// files (GuiConfigFile.cpp), panel callbacks (GuiPanelCallbacks.cpp), and the
// acquisition and report handlers (GuiAcquisition.cpp, GuiReports.cpp).
//
// Main thread only. Messages carry values: nothing here is shared with the
// worker thread but the two queues.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Keystrokes.h"
#include "chart/ActualDisplay.h"
#include "chart/Chart.h"
#include "chart/GuiComparePopup.h"
#include "editors/GuiPrgs.h"
#include "editors/GuiSettings.h"
#include "records/Clock.h"
#include "records/Codes.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"
#include "table/Comparables.h"
#include "table/ReportManager.h"
#include "table/Table.h"
#include "tk/Command.h"
#include "tk/Photo.h"
#include "tk/Timer.h"
#include "tk/Widget.h"
#include "widgets/ConnectionPopup.h"
#include "widgets/Dialogs.h"
#include "widgets/GuiProgressPopup.h"

// What the main window needs from its surroundings; tests replace each.
struct GuiServices {
    Dialogs* dialogs = nullptr;                     // null: the toolkit's own boxes
    std::function<void(int code)> exit_process;     // empty: flush and end the process at once
    std::function<void(double seconds)> sleep;      // empty: a real pause of the main thread
    const Clock* clock = nullptr;                   // dates of result rows and reports; null: the system clock
    Keystrokes* keystrokes = nullptr;               // null: libxdo on the display Tk uses
};

class Gui {
public:
    static constexpr int GLOBAL_MODE_FREERUN = 0;
    static constexpr int GLOBAL_MODE_TARGET = 1;
    static constexpr int PRG_MODE_PEAK = 0;
    static constexpr int PRG_MODE_TRACK = 1;
    static constexpr int PRG_MODE_FIRST_PEAK = 2;

    using Handler = void (Gui::*)(const Message& packet);

    // The queues must outlive the window.
    explicit Gui(const tk::Widget& root, MessageQueue* g_queue = nullptr, MessageQueue* w_queue = nullptr,
                 GuiServices services = {});
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // One processing pass: the waiting messages to their handlers, then the
    // live redraw while connected; messages and redraw together for about
    // PASS_TIME_BUDGET (the messages for at least a quarter of it: the rest
    // wait for the next pass). Keeps g_queue's bound at about QUEUE_WORK of
    // this window's own handling time.
    void process();
    static constexpr std::chrono::milliseconds PASS_TIME_BUDGET{20};
    static constexpr std::chrono::seconds QUEUE_WORK{1};
    // The bound's limits: at least this many messages may wait whatever a
    // message costs, and never more than the memory they take is worth.
    static constexpr std::size_t QUEUE_BOUND_MIN = 1000;
    static constexpr std::size_t QUEUE_BOUND_MAX = 250000;

    // --- connection (GuiConnection.cpp) ---
    void set_call_connect_cb(std::function<void()> cb);
    void call_connect();
    void call_disconnect();
    void call_exit();
    // The window is closing: the boxes still up answer as closed, so nothing
    // they asked for is carried out; from now on no box is shown and the
    // worker's messages are left unhandled (it has been told to stop).
    void closing();

    // --- transfers (GuiTransfer.cpp) ---
    void call_download();
    void call_upload();

    // --- configuration file (GuiConfigFile.cpp) ---
    // True once the chosen file holds the forms' configuration and is on disk.
    bool call_save();
    void call_load();

    // --- reports, timeseries, autosave, deletion, auto-paste (GuiReports.cpp) ---
    void call_save_single_report();
    void call_save_all_reports();
    // No pairs: the last report's.
    void call_export_measure_csv(const ComparableRows& rows_to_export = {});
    void call_export_all_measure_csv();
    void call_toggle_autosave();
    // False when its autosave failed and the operator chose not to close:
    // the program then goes on as it was.
    bool call_autosave_onclose();
    void call_delete_reports();
    void call_toggle_autopaste();

    // --- panel callbacks and methods nothing calls (GuiPanelCallbacks.cpp) ---
    void new_tab_selected();
    void set_new_tab_selected_cb(std::function<void()> cb);
    bool check_for_my_worker_disconnection() const;
    void mark_my_worker_disconnection_as_checked();
    void show_debug_messagebox();
    void prfunc(QCode_e code, const Message& packet);

    // --- the results table's callbacks (GuiPanelCallbacks.cpp) ---
    std::optional<ComparableRows> get_comparable_measures(const std::vector<Table::IdRow>& table_measures_rows) const;
    void compare_measures(const ComparableRows& measures);
    std::shared_ptr<MeasureTracker> _table_get_tracker_cb(int idx) const;
    std::optional<Table::SelectedReport> _table_prg_selected_cb() const;

    // The display's top line for the modes of the last acquisition start.
    std::string _get_mode_str() const;

    tk::Widget root;
    int _global_mode = GLOBAL_MODE_FREERUN;
    int _prg_mode = PRG_MODE_PEAK;
    double _tq_max_disp = 0.0;
    bool _unit_sends_result_info = false;
    std::optional<Bytes> _startup_config;
    std::unique_ptr<ReportManager> _rp_manager;
    MessageQueue* g_queue;
    MessageQueue* w_queue;
    std::optional<std::string> _tq_max_as_str;
    // The tightening under way: the worker's id for it and the live chart's.
    // They differ when the worker hands out again an id that a result row
    // still carries (its count goes back on the unit's resets): the row keeps
    // its curve and the new tightening gets an id of its own.
    struct AcqIds {
        std::int64_t worker = 0;
        int store = 0;
    };
    std::optional<AcqIds> _acq_ids;
    // The worker's id whose samples were dropped last: a stream of late
    // batches is reported once, not once per batch.
    std::optional<std::int64_t> _dropped_samples_id;
    std::vector<std::pair<QCode_e, Handler>> _codes_funcs;

    std::unique_ptr<ConnectionPopup> popup_connect;
    std::unique_ptr<GuiProgressPopup> popup_progress;
    bool _flag_connected_curr = false;
    bool _flag_disconnection_happened = false;
    std::optional<std::string> _autosave_path;

    tk::Widget menubar;
    tk::Widget opts_menu;
    tk::Widget file_menu;
    tk::Widget report_menu;
    tk::Photo off_toggle_img;
    tk::Photo on_toggle_img;
    int report_menu_autosave_entry_idx = 4;
    tk::Widget other_menu;
    int other_menu_autopaste_entry_idx = 0;
    int _autopaste_mode = 0;

    tk::Widget notebook_container;
    tk::Widget notebook;
    tk::Widget home_frame;
    tk::Widget chart_frame;
    std::unique_ptr<Chart> acq_chart_obj;
    tk::Widget actual_display_frame;
    std::unique_ptr<ActualDisplay> actual_display_obj;
    tk::Widget report_frame;
    std::unique_ptr<Table> table_obj;
    std::unique_ptr<Chart> chart_obj;
    tk::Widget prgs_and_sets_container;
    tk::Widget prgs_frame;
    std::unique_ptr<GuiPrgs> prgs_obj;
    std::unique_ptr<GuiSettings> settings_obj;
    std::unique_ptr<GuiComparePopup> popup_compare_measures;

private:
    void _build_handler_table();
    void _build_styles();
    void _build_menus();
    void _build_notebook();
    void _wire_panels();
    void _take_startup_snapshot();

    void _dispatch(const Message& packet);
    void _fit_queue_bound(std::size_t taken, std::chrono::nanoseconds spent);
    void _redraw_live();
    void _give_back_memory();
    // Handling time and messages of the recent passes (see _fit_queue_bound).
    double _cost_time_ns = 0;
    double _cost_messages = 0;
    // A pass left messages for the next one: the window is behind a flood.
    bool _behind = false;
    // How long the last pass's redraw took: the next takes messages for less.
    std::chrono::nanoseconds _last_redraw{0};
    tk::Timer _give_back_timer;
    static constexpr int GIVE_BACK_DELAY_MS = 250;
    std::jthread _give_back_thread;  // joined when done with, at the latest by ~Gui

    // connection
    void _call_connect(const std::string& ipaddr);
    void _close_without_connect();
    void _qcode_connected(const Message& packet);
    void _offer_download_on_connect(const std::string& ipaddr);
    void _qcode_connection_failed(const Message& packet);
    void _qcode_disconnected(const Message& packet);
    void _qcode_incompatible_unit(const Message& packet);

    // transfers
    // True (after telling the operator) while a download or an upload is under
    // way, whether or not its progress box is still shown: `command` names what
    // was refused ("Download", "Upload", "Import from file").
    bool _refuse_during_transfer(const std::string& command);
    // The transfer has its outcome: its progress box goes and commands may
    // start another.
    void _end_transfer();
    // What a run's last report says of the transfer it cut short, if any:
    // `pos` is where the transfer's items begin, `why` how the link ended.
    std::string _cut_transfer_text(const Message& packet, std::size_t pos, const std::string& why) const;
    bool _confirm_replace_config();
    void _start_download();
    void _open_progress(const std::string& title);
    void _close_progress();
    void _qcode_progress(const Message& packet);
    void _qcode_downloaded_data_available(const Message& packet);
    void _qcode_update_to_unit_ended(const Message& packet);
    void _qcode_upload_forbidden(const Message& packet);
    void _qcode_dwld_upld_not_ready(const Message& packet);
    void _qcode_download_incomplete(const Message& packet);

    // the forms' records (GuiForms.cpp)
    SettingsData& _settings_record();
    std::vector<PrgsData>& _program_records();
    void _commit_forms();
    // All or nothing: throws RecordRefused and changes nothing.
    void _adopt_configuration(SettingsData settings, std::vector<PrgsData> programs, const char* source);
    void _adopt_unit_identity(const SettingsData& unit);

    // configuration file
    // How a save through the file dialog ended; its boxes were shown.
    enum class ConfigSave_e { SAVED, NOT_SAVED, WRITTEN_NOT_ON_DISK };
    ConfigSave_e _save_config();
    Bytes _config_bytes();
    bool _config_is_startup_default();

    // acquisition, results and resets (GuiAcquisition.cpp)
    void _qcode_append_tq_min_and_max(const Message& packet);
    void _qcode_append_samples(const Message& packet);
    void _qcode_append_table_data(const Message& packet);
    void _qcode_tq_max_as_str(const Message& packet);
    void _qcode_reset_prg(const Message& packet);
    void _qcode_reset_screw(const Message& packet);
    void _wire_table_callbacks();
    Keystrokes& _keystrokes();
    void _reset_live_view();
    bool _row_carries(std::int64_t measure_id) const;
    // The live chart's id for a tightening the worker numbered worker_id.
    int _store_id_for(std::int64_t worker_id);
    // The live chart's id of a result or samples batch the worker numbered
    // worker_id; none when it belongs to no tightening the chart follows.
    std::optional<int> _store_id_of(std::int64_t worker_id) const;

    // reports (GuiReports.cpp); only while autosave is on
    void _autosave_report(int report_idx);
    // "file: reason" of a report that could not be saved; none once saved, or
    // with nothing to save yet.
    std::optional<std::string> _autosave_failure(int report_idx);

    // panel callbacks
    void _unit_selection_cb(int from_unit, int to_unit);
    void _set_fatcs(const SettingsData& sets_data);
    void _new_prg_sel_cb();

    void _put(Message m);
    void _sleep(double seconds);
    FileDialogOptions _config_dialog(const std::string& title) const;

    bool _closing = false;
    // The transfer under way (DOWNLOAD_FROM_UNIT or UPLOAD_TO_UNIT) from its
    // start until its outcome arrives.
    std::optional<QCode_e> _transfer;

    std::unique_ptr<Dialogs> _own_dialogs;
    std::unique_ptr<Keystrokes> _own_keystrokes;
    Dialogs& _dialogs;
    GuiServices _services;
    std::function<void()> _call_connect_cb;
    std::function<void()> _new_tab_selected_cb;
    std::vector<tk::Command> _menu_commands;

};
