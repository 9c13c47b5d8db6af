#include "app/Application.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Interp.h"
#include "widgets/Pictures.h"

LmxApp::LmxApp(LmxAppOptions options) : app_windwow(tk::Widget::root()) {
    tk::wm({"title", app_windwow, std::string("Marvane ") + MVN_VERSION_STR});
    _close_cmd = tk::Command([this] { _close(); });
    tk::wm({"protocol", app_windwow, "WM_DELETE_WINDOW", _close_cmd});
    // A missing or unreadable icon is not worth refusing to start.
    try {
        tk::set_icon_from_ico(app_windwow, picture_bytes("favicon.ico"), true);
    } catch (const tk::Error& e) {
        std::cout << "window icon favicon.ico: " << tk::one_line(e.what()) << std::endl;
    }
    // A tag of the root window's own: every child's <Configure> passes the
    // root's path tag too, and would run the handler's script only to be
    // ignored there.
    std::vector<std::string> tags = tk::call({"bindtags", app_windwow}).to_strings();
    tags.insert(tags.begin() + 1, ROOT_WINDOW_TAG);
    tk::call({"bindtags", app_windwow, tk::Obj(tags)});
    _configure_binding = tk::bind(
        ROOT_WINDOW_TAG, "<Configure>", [this](const tk::Event& e) { _on_window_resize(e); }, false, tk::NO_FIELDS);
    app_windwow.columnconfigure(0, {"-weight", 1});
    app_windwow.rowconfigure(0, {"-weight", 1});
    gui_obj = std::make_unique<Gui>(app_windwow, &g_queue, &w_queue, std::move(options.gui));
    worker_obj = std::make_unique<Worker>(g_queue, w_queue, options.unit_port);
    gui_obj->set_call_connect_cb([this] { worker_obj->start_process_thread(); });
    if (APP_DEBUG) gui_obj->show_debug_messagebox();
}

// The worker goes first: its thread uses the queues, which go last. In the
// program this runs after the event loop, with the root window already gone.
LmxApp::~LmxApp() {
    worker_obj.reset();
    gui_obj.reset();
}

void LmxApp::run() { _process_gui(); }

void LmxApp::_process_gui() {
    // Each handler's failure is caught inside the pass; this is the last line
    // of defence so that the next pass is always scheduled, for as long as
    // there is a window to serve.
    if (!gui_obj || tk::main_window_count() == 0) return;
    try {
        gui_obj->process();
    } catch (const std::exception& e) {
        tk::Interp::report_error(e.what());
    }
    _process_timer = tk::after(10, [this] { _process_gui(); });
}

void LmxApp::_close() {
    // Asked before anything is stopped: "No" leaves the program as it was,
    // still connected and with its reports, to be saved elsewhere. A second
    // close request while the question is up waits for its answer.
    if (_asking_to_close || _closing) return;
    _asking_to_close = true;
    bool may_end = true;
    try {
        may_end = gui_obj->call_autosave_onclose();
    } catch (const std::exception& e) {
        // A question that cannot be asked keeps no one from closing.
        tk::Interp::report_error(e.what());
    }
    _asking_to_close = false;
    if (!may_end) return;
    // A box that waited under the close (a question from a menu or the pass)
    // is not answered now: what it asked for is not carried out.
    _closing = true;
    gui_obj->closing();
    w_queue.put(Message(QCode_e::WORKER_STOP));
    // Destroying the root window ends the event loop, and with it the loop of
    // any box or dialog still up. The main window outlives both: the handler
    // that opened such a box is still on the stack and returns into it once
    // the box is gone, so it is taken down only after the event loop has
    // returned (the destructor).
    _destroy_timer = tk::after(100, [this] {
        _process_timer.cancel();
        app_windwow.destroy();
    });
}

// Only the window's own moves and resizes come here (ROOT_WINDOW_TAG).
void LmxApp::_on_window_resize(const tk::Event&) { _pause_worker(); }

void LmxApp::_pause_worker() {
    if (worker_obj && worker_obj->is_process_thread_alive()) w_queue.put(make_message(QCode_e::WORKER_SLEEP, 0.02));
}

void LmxApp::_pause_on_click(const tk::Event&) { _pause_worker(); }
