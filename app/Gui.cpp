/*
 * Builds the main window and takes it down again. The constructor settles the services, then runs
 * the build steps in order: handler table, styles, menus, tabs with their panels, the callbacks
 * between panels, and last a snapshot of the starting configuration. Panels are held by unique_ptr
 * and their callbacks capture this object, so the destructor releases them before it destroys the
 * Tk widgets around them. Messages to the worker and pauses go through two small helpers, which
 * deal with a missing queue or a substituted sleep.
 */
#include "app/Gui.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

#include "tk/Functions.h"
#include "widgets/Styles.h"
#include "widgets/TkDialogs.h"

namespace {

// A given object stays the caller's and must outlive the window; otherwise own keeps the default
// one alive and the returned pointer only refers to it.
Dialogs* own_or_given(std::unique_ptr<Dialogs>& own, Dialogs* given) {
    if (given) return given;
    own = std::make_unique<TkDialogs>();
    return own.get();
}

}  // namespace

// Members are initialised in the order the header declares them. _own_dialogs has to stay declared
// before _dialogs, because own_or_given fills it while _dialogs is being bound. _services comes
// after both, so services is moved from only once its dialogs and clock have been read.
Gui::Gui(const tk::Widget& root_, MessageQueue* g_queue_, MessageQueue* w_queue_, GuiServices services)
    : root(root_),
      _rp_manager(std::make_unique<ReportManager>(services.clock ? *services.clock : SystemClock())),
      g_queue(g_queue_),
      w_queue(w_queue_),
      _dialogs(*own_or_given(_own_dialogs, services.dialogs)),
      _services(std::move(services)) {
    // The worker may run ahead by the least bound until a pass has measured more.
    if (g_queue) g_queue->set_bound(QUEUE_BOUND_MIN);
    // The order matters at the end: _wire_panels dereferences the panels that _build_notebook
    // creates, and the snapshot is of the forms once they are in place.
    _build_handler_table();
    _build_styles();
    _build_menus();
    _build_notebook();
    _wire_panels();
    _take_startup_snapshot();
}

// Takes its window content down with it: the menu entries and panels call
// back into this object.
Gui::~Gui() {
    popup_connect.reset();
    popup_progress.reset();
    popup_compare_measures.reset();
    settings_obj.reset();
    prgs_obj.reset();
    chart_obj.reset();
    table_obj.reset();
    actual_display_obj.reset();
    acq_chart_obj.reset();
    // Once the root window is gone, so is everything built on it.
    if (tk::main_window_count() == 0) return;
    // An exception leaving a destructor would terminate the program, so a Tk failure here is only
    // printed.
    try {
        notebook_container.destroy();
        if (menubar.exists()) {
            // Detached first, so that root no longer names a menu that is about to be destroyed.
            root.configure({"-menu", ""});
            menubar.destroy();
        }
    } catch (const std::exception& e) {
        std::cout << "main window teardown: " << e.what() << std::endl;
    }
}

void Gui::_build_styles() {
    tk::style_configure("Note.TNotebook", {});
    tk::style_configure("Note.TNotebook.Tab", {"-font", "Calibri 12"});
    define_shared_styles();
}

void Gui::_build_notebook() {
    notebook_container = tk::Widget::create(root, "ttk::frame");
    notebook_container.grid({"-column", 0, "-row", 0, "-sticky", "nsew"});
    notebook_container.columnconfigure(0, {"-weight", 1});
    notebook_container.rowconfigure(0, {"-weight", 1});

    notebook = tk::Widget::create(notebook_container, "ttk::notebook", {"-style", "Note.TNotebook"});
    notebook.grid({"-column", 0, "-row", 0, "-sticky", "nsew"});

    home_frame = tk::Widget::create(notebook, "ttk::frame");
    // Spare width is shared 3 to 1: of 400 extra pixels the chart column gets 300 and the display
    // column 100.
    home_frame.columnconfigure(0, {"-weight", 3});
    home_frame.columnconfigure(1, {"-weight", 1});
    home_frame.rowconfigure(0, {"-weight", 1});
    chart_frame = tk::Widget::create(home_frame, "ttk::frame");
    chart_frame.grid({"-column", 0, "-row", 0, "-rowspan", 3, "-sticky", "nsew"});
    chart_frame.columnconfigure(0, {"-weight", 1});
    chart_frame.rowconfigure(0, {"-weight", 1});
    acq_chart_obj = std::make_unique<Chart>(chart_frame, ChartOptions{.col = 0, .row = 0, .show_actuals = false,
                                                                      .dialogs = &_dialogs});
    actual_display_frame = tk::Widget::create(home_frame, "frame", {"-background", "white", "-borderwidth", 0});
    actual_display_frame.grid({"-column", 1, "-row", 0});
    actual_display_frame.columnconfigure(0, {"-weight", 1});
    actual_display_frame.rowconfigure(0, {"-weight", 1});
    actual_display_obj = std::make_unique<ActualDisplay>(actual_display_frame);
    notebook.call({"add", home_frame, "-text", "    Real-time    "});

    report_frame = tk::Widget::create(notebook, "ttk::frame");
    report_frame.columnconfigure(0, {"-weight", 1});
    report_frame.columnconfigure(1, {"-weight", 1});
    report_frame.rowconfigure(0, {"-weight", 1});
    // Created with empty callbacks; _wire_panels sets the working ones once the report chart
    // exists too.
    table_obj = std::make_unique<Table>(report_frame, 0, 0, Table::Callbacks{},
                                        _services.clock ? *_services.clock : SystemClock());
    chart_obj = std::make_unique<Chart>(report_frame, ChartOptions{.col = 1, .row = 0, .dialogs = &_dialogs});
    notebook.call({"add", report_frame, "-text", "    Report & Stats    "});

    prgs_and_sets_container = tk::Widget::create(notebook, "ttk::frame");
    prgs_and_sets_container.columnconfigure(0, {"-weight", 1});
    prgs_and_sets_container.columnconfigure(1, {"-weight", 1});
    prgs_and_sets_container.rowconfigure(0, {"-weight", 1});
    prgs_frame = tk::Widget::create(prgs_and_sets_container, "ttk::frame");
    prgs_frame.grid({"-column", 0, "-row", 0, "-sticky", "nsew", "-padx", 40, "-pady", 40});
    prgs_frame.columnconfigure(0, {"-weight", 1});
    prgs_frame.columnconfigure(1, {"-weight", 1});
    prgs_frame.rowconfigure(0, {"-weight", 1});
    prgs_obj = std::make_unique<GuiPrgs>(prgs_frame, _dialogs, 0, 0);
    settings_obj = std::make_unique<GuiSettings>(prgs_frame, _dialogs, 1, 0);
    notebook.call({"add", prgs_and_sets_container, "-text", "    Programs & Settings    "});
}

// The lambdas capture this and look a panel up when they are called, so the panel's pointer must
// be set whenever one of them can fire.
void Gui::_wire_panels() {
    settings_obj->set_unit_selection_cb([this](int from_unit, int to_unit) { _unit_selection_cb(from_unit, to_unit); });
    prgs_obj->set_get_unit_function([this] { return settings_obj->get_current_unit(); });
    prgs_obj->show_unit_labels(settings_obj->_textvar_unit);
    // Rows picked in the results table are drawn on the report chart.
    table_obj->set_draw_last_measure_selected_cb([this](const Measure& m) { chart_obj->plot_measure(&m); });
    table_obj->set_export_cb([this](const ComparableRows& rows) { call_export_measure_csv(rows); });
    table_obj->_adjust_table_rows();
    _wire_table_callbacks();
}

// A failure leaves _startup_config empty and does not keep the window from opening.
void Gui::_take_startup_snapshot() {
    try {
        _startup_config = _config_bytes();
    } catch (const std::exception& e) {
        std::cout << "startup config: " << e.what() << std::endl;
        _startup_config.reset();
    }
}

// Without a worker queue the message is dropped, so the window can run with no worker behind it.
void Gui::_put(Message m) {
    if (w_queue) w_queue->put(std::move(m));
}

void Gui::_sleep(double seconds) {
    if (_services.sleep) {
        _services.sleep(seconds);
        return;
    }
    // Blocks the main thread, so no Tk event is served meanwhile. The double keeps fractions of a
    // second: 0.25 waits 250 ms.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Gui::prfunc(QCode_e, const Message&) {}
