#pragma once
// The application: the two queues, the root window, the main window and the
// worker, and the processing pass every 10 ms until the window is closed.
//
//   tk::Interp::create(argv[0]);
//   LmxApp app;          // builds everything; no worker thread runs yet
//   app.run();           // the first pass
//   tk::main_loop();     // returns once the window is closed
#include <memory>
#include <string>

#include "app/Gui.h"
#include "link/Worker.h"
#include "records/Codes.h"
#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Timer.h"
#include "tk/Widget.h"

inline constexpr const char* MVN_VERSION_STR = "v1.3.5";
inline constexpr bool APP_DEBUG = false;
// The bind tag that only the root window carries.
inline constexpr const char* ROOT_WINDOW_TAG = "MarvaneRootWindow";

struct LmxAppOptions {
    GuiServices gui;                  // the main window's dialogs, exit and sleep
    int unit_port = ZPC_DEFAULT_PORT; // where the worker finds the unit
};

class LmxApp {
public:
    explicit LmxApp(LmxAppOptions options = {});  // needs tk::Interp::create() first
    ~LmxApp();
    LmxApp(const LmxApp&) = delete;
    LmxApp& operator=(const LmxApp&) = delete;

    void run();  // the first processing pass; then enter tk::main_loop()

    MessageQueue g_queue;
    MessageQueue w_queue;
    tk::Widget app_windwow;  // (spelled so) the root window
    std::unique_ptr<Gui> gui_obj;
    std::unique_ptr<Worker> worker_obj;

private:
    void _process_gui();
    void _close();
    void _on_window_resize(const tk::Event& event);
    void _pause_worker();
    void _pause_on_click(const tk::Event& event);

    tk::Command _close_cmd;
    tk::Command _configure_binding;
    tk::Timer _process_timer;
    tk::Timer _destroy_timer;
    bool _asking_to_close = false;
    bool _closing = false;  // decided: the window goes with the timer
};
