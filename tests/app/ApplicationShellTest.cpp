// The shell's start-up: what exists once it returns, the worker not yet
// running, the start-up snapshot, and which configure events pause the worker.
#include <gtest/gtest.h>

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
    tk::call({tk::wm({"protocol", app.gui_obj->popup_connect->popup, "WM_DELETE_WINDOW"}).str()});
    EXPECT_TRUE(tk::test::pump_until([&] { return !app.worker_obj->is_process_thread_alive(); }));
}

}  // namespace
