#pragma once
#include <memory>
#include <string>

#include "app/Gui.h"
#include "tk/Command.h"
#include "tk/Timer.h"
#include "tk/Widget.h"

inline constexpr const char* MVN_VERSION_STR = "v1.3.5";

// The application: the root window and the main window, driven by a
// processing pass every 10 ms until the window is closed.
class LmxApp {
public:
    LmxApp();  // needs tk::Interp::create() first
    LmxApp(const LmxApp&) = delete;
    LmxApp& operator=(const LmxApp&) = delete;

    void run();  // the first processing pass; then enter tk::main_loop()

    tk::Widget app_windwow;  // (spelled so) the root window
    std::unique_ptr<Gui> gui_obj;

private:
    void _process_gui();
    void _close();

    tk::Command _close_cmd;
    tk::Timer _process_timer;
    tk::Timer _destroy_timer;
};
