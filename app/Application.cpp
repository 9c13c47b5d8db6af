#include "app/Application.h"

#include <iostream>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

LmxApp::LmxApp() : app_windwow(tk::Widget::root()) {
    tk::wm({"title", app_windwow, std::string("Marvane ") + MVN_VERSION_STR});
    _close_cmd = tk::Command([this] { _close(); });
    tk::wm({"protocol", app_windwow, "WM_DELETE_WINDOW", _close_cmd});
    // A missing or unreadable icon is not worth refusing to start.
    try {
        tk::set_icon_from_ico(app_windwow, "imgs/favicon.ico", true);
    } catch (const tk::Error& e) {
        std::cout << "window icon imgs/favicon.ico: " << tk::one_line(e.what()) << std::endl;
    }
    app_windwow.columnconfigure(0, {"-weight", 1});
    app_windwow.rowconfigure(0, {"-weight", 1});
    gui_obj = std::make_unique<Gui>(app_windwow);
}

void LmxApp::run() { _process_gui(); }

void LmxApp::_process_gui() {
    // A failing handler must not end message processing for the rest of the run.
    try {
        gui_obj->process();
    } catch (const std::exception& e) {
        tk::Interp::report_error(e.what());
    }
    _process_timer = tk::after(10, [this] { _process_gui(); });
}

void LmxApp::_close() {
    // Destroying the root window ends the event loop and with it the program.
    _destroy_timer = tk::after(100, [this] {
        _process_timer.cancel();
        app_windwow.destroy();
    });
}
