#pragma once
// The whole program without its worker thread: the worker's messages are put
// on its queue by the test, and what the window sends it stays there.
//
//   WindowProgram p;
//   p.tighten(0, 3, 1, 7);     // a start, its samples, the peak and the result
//   p.close();                 // the window manager's close button
//   EXPECT_TRUE(p.stop_sent());
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "records/Clock.h"
#include "tests/app/Tightenings.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "widgets/RecordingDialogs.h"

namespace apptest {

struct WindowProgram {
    FakeClock clock;
    RecordingDialogs dialogs;
    std::vector<int> exits;
    std::unique_ptr<LmxApp> app;

    WindowProgram() {
        app = std::make_unique<LmxApp>(
            LmxAppOptions{.gui = {.dialogs = &dialogs,
                                  .exit_process = [this](int code) { exits.push_back(code); },
                                  .sleep = [](double) {},
                                  .clock = &clock}});
        app->run();
    }
    Gui& gui() { return *app->gui_obj; }
    void receive(Message m) {
        app->g_queue.put(std::move(m));
        gui().process();
    }
    void tighten(std::int64_t id, std::int64_t screws, std::int64_t n, std::int64_t prg) {
        receive(start({.id = id, .screws = screws, .prg = prg}));
        receive(samples(id, {1.0, 2.0, 3.0}));
        receive(peak("2.5"));
        receive(result(id, record(n), n == 1));
    }
    // Takes what the window sent: true when WORKER_STOP was among it.
    bool stop_sent() {
        bool stop = false;
        while (auto m = app->w_queue.get_nowait()) stop = stop || m->code == QCode_e::WORKER_STOP;
        return stop;
    }
    // The window manager's close button.
    void close() { tk::test::request_close(tk::Widget::root()); }
};

}  // namespace apptest
