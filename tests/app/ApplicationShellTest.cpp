// The shell's start-up: what exists once it returns, the worker not yet
// running, the start-up snapshot, and which configure events pause the worker.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/ConfigFile.h"
#include "tests/app/GuiRig.h"

using namespace apptest;

namespace {

TEST(ApplicationShell, StartUpBuildsEverythingButStartsNoWorker) {
    RecordingDialogs dialogs;
    CaptureStdout out;
    LmxApp app({.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}}});
    app.run();
    tk::test::pump();
    EXPECT_EQ(out.text(), "") << "the snapshot is taken without a word";
    EXPECT_FALSE(app.worker_obj->is_process_thread_alive());
    EXPECT_TRUE(dialogs.calls.empty());
    ASSERT_TRUE(app.gui_obj->_startup_config.has_value());
    EXPECT_EQ(app.gui_obj->_startup_config->size(), config_file::IMAGE_SIZE);
    EXPECT_EQ(*app.gui_obj->_startup_config,
              config_file::image(app.gui_obj->settings_obj->data_block, app.gui_obj->prgs_obj->data_blocks));

    // Moves and resizes pause only a running worker, and only for the root
    // window's own events.
    tk::event_generate(tk::Widget::root(), "<Configure>", {"-width", 900, "-height", 700});
    tk::event_generate(app.gui_obj->notebook, "<Configure>", {"-width", 800, "-height", 600});
    tk::test::pump();
    EXPECT_TRUE(app.w_queue.empty());

    // Connect starts the worker through the callback the shell registered.
    invoke("Actions", "Connect");
    EXPECT_TRUE(app.worker_obj->is_process_thread_alive());
    tk::test::request_close(app.gui_obj->popup_connect->popup);
    EXPECT_TRUE(tk::test::pump_until([&] { return !app.worker_obj->is_process_thread_alive(); }));
}

}  // namespace

namespace {

TEST(ApplicationShell, MovesAndResizesOfTheWindowPauseARunningWorker) {
    RecordingDialogs dialogs;
    LmxApp app({.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}}});
    app.run();
    tk::test::pump();
    // A worker thread runs, reading commands of its own: what the window
    // sends on the program's w_queue stays there for the test to read.
    MessageQueue worker_g, worker_w;
    app.worker_obj = std::make_unique<Worker>(worker_g, worker_w);
    app.worker_obj->start_process_thread();
    ASSERT_TRUE(app.worker_obj->is_process_thread_alive());

    struct Case {
        const char* what;
        std::function<void()> act;
        bool pauses;
    };
    const tk::Widget root = tk::Widget::root();
    const Case cases[] = {
        {"the window moves", [&] { tk::wm({"geometry", root, "+40+30"}); }, true},
        {"the window is resized", [&] { tk::wm({"geometry", root, "640x480"}); }, true},
        {"a child is resized", [&] { tk::event_generate(app.gui_obj->notebook, "<Configure>", {"-width", 300}); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.w_queue.clear();
        c.act();
        const bool paused = tk::test::pump_until([&] { return !app.w_queue.empty(); },
                                                 std::chrono::milliseconds(c.pauses ? 3000 : 300));
        EXPECT_EQ(paused, c.pauses);
        if (!paused) continue;
        const Message m = *app.w_queue.get_nowait();
        EXPECT_EQ(qcode_name(m.code), std::string("WORKER_SLEEP"));
        EXPECT_DOUBLE_EQ(m.get_real(1), 0.02);
    }
    app.worker_obj.reset();
}

}  // namespace
