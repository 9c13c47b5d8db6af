#pragma once
// The whole program with the real worker, the fake unit on 127.0.0.1 and the
// real boxes, played by an operator whose hands act from the application's
// own timer (so also inside a box's event loop); and the child process that
// a case runs in when it ends the process's one Tk application.
//
//   Program p;                       // autosave on, into a folder of its own
//   p.connect_declining();
//   p.hands.press("Delete All Reports?", "yes");
//   run_rows_in_children("MARVANE_MY_ROW", rows, [](const Row& r) { ... });  // a child process a row
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "tests/app/GuiRig.h"
#include "tests/app/Tightenings.h"
#include "tests/app/UnitSide.h"
#include "tests/support/child/ChildRun.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"
#include "tests/table/XlsxDump.h"
#include "tk/Timer.h"
#include "widgets/TkDialogs.h"

namespace apptest::live {

constexpr int WAIT_MS = 8000;
// A whole download: the unit's 201 messages through the worker and into the
// forms, slow under a sanitizer on a busy machine. Within run_steps' give-up.
constexpr int DOWNLOAD_MS = 3 * WAIT_MS;
inline const std::string kTitle = "Marvane v1.3.5";
inline const std::string kCloseQuestion = "Autosave";  // "...could not be saved to ... Close anyway?"
inline const std::string kDeleteQuestion = "Delete All Reports?";

// The toolkit's boxes and file dialogs, all but the folder chooser, which
// only turns autosave on here.
class ToolkitDialogs : public TkDialogs {
public:
    std::string folder;
    std::string ask_directory(const std::string&, const std::string&, const std::string&) override { return folder; }
};

// A toplevel of the application titled `title` that is on the screen, the
// main window included.
inline std::optional<tk::Widget> shown(const std::string& title) {
    if (tk::main_window_count() == 0) return std::nullopt;
    const tk::Widget main = tk::Widget::root();
    if (tk::wm({"title", main}).str() == title && tk::winfo_int("viewable", main) == 1) return main;
    if (const auto path = tk::test::shown_window(title)) return tk::Widget(*path);
    return std::nullopt;
}

// The operator's hands: every 10 ms, on the application's own timer (so also
// inside a box's event loop), the first step that can be taken is taken.
struct Operator {
    std::deque<std::function<bool()>> steps;  // each true once done
    tk::Timer timer;

    Operator() { _arm(); }
    void _arm() {
        timer = tk::after(10, [this] {
            if (!steps.empty() && steps.front()()) steps.pop_front();
            if (tk::main_window_count() > 0) _arm();
        });
    }
    // Presses a button of the message box titled `title`.
    void press(const std::string& title, const std::string& button) {
        steps.emplace_back([title, button] {
            const auto box = shown(title);
            if (!box) return false;
            tk::call({box->path() + "." + button, "invoke"});
            return true;
        });
    }
    // The test's own end of a row whose program goes on: the event loop ends.
    void end_program() {
        steps.emplace_back([] {
            tk::call({"destroy", "."});
            return true;
        });
    }
};

// The program of one child, from its start to the end of its event loop.
struct Program {
    ScratchDir autosave;
    FakeUnit unit;
    ToolkitDialogs dialogs;
    std::vector<int> exits;
    std::unique_ptr<LmxApp> app;
    Operator hands;

    Program() {
        dialogs.folder = autosave.path.string();
        app =
            std::make_unique<LmxApp>(LmxAppOptions{.gui = {.dialogs = &dialogs,
                                                           .exit_process = [this](int code) { exits.push_back(code); },
                                                           .sleep = [](double) {}},
                                                   .unit_port = unit.port()});
        app->run();
        invoke("Reports", "Autosave last report   ");
    }
    Gui& gui() { return *app->gui_obj; }
    bool pump_until(const std::function<bool()>& cond) {
        return tk::test::pump_until(cond, std::chrono::milliseconds(WAIT_MS));
    }
    // Connect through the dialog; the unit answers. The question that follows
    // comes with the next processing pass.
    void connect() {
        ASSERT_NO_FATAL_FAILURE(ask_to_connect());
        ASSERT_NO_FATAL_FAILURE(unit_introduces_itself());
        ASSERT_EQ(unit.next_word(WAIT_MS), 71);
    }
    // Connect through the dialog: the unit accepts and is asked to introduce
    // itself, but has not answered yet.
    void ask_to_connect() {
        invoke("Actions", "Connect");
        ASSERT_TRUE(gui().popup_connect);
        gui().popup_connect->entry_ip.call({"delete", 0, "end"});
        gui().popup_connect->entry_ip.call({"insert", 0, "127.0.0.1"});
        gui().popup_connect->btn_connect.call({"invoke"});
        ASSERT_TRUE(unit.accept_now(WAIT_MS));
        ASSERT_EQ(unit.next_word(WAIT_MS), 20);
    }
    void unit_introduces_itself() {
        unitmsg::Intro intro;
        intro.fw = "0H.00.21";
        ASSERT_TRUE(unit.send_now(unitmsg::intro(intro)));
    }
    static constexpr std::uint16_t DOWNLOAD_REQUEST = 21;
    // The unit, asked for its configuration, sends it whole.
    void unit_sends_its_configuration() {
        for (std::uint16_t w = unit.next_word(WAIT_MS); w != DOWNLOAD_REQUEST; w = unit.next_word(WAIT_MS))
            ASSERT_NE(w, 0xFFFF) << "no download request";
        ASSERT_TRUE(unit.send_now(unit_configuration().stream));
    }
    // Connected, the offered download declined.
    void connect_declining() {
        hands.press("Connected", "no");
        connect();
        ASSERT_TRUE(pump_until([&] { return gui()._flag_connected_curr && hands.steps.empty(); }));
    }
    // One tightening with its result: the report autosave will write.
    void tighten() {
        ASSERT_NO_FATAL_FAILURE(send_tightening());
        ASSERT_TRUE(pump_until([&] { return gui().table_obj->_permanent_rows.size() == 1; }));
    }
    // The unit's side of it, the `nth` of its report (an OK one); the worker
    // has taken it all once this returns.
    void send_tightening(std::uint8_t nth = 1) {
        unitmsg::AcqStart a;
        a.trg_delay = 0;
        unitmsg::Stats s;
        s.ok = nth;
        s.actual = 101000;
        unitmsg::Bytes samples;
        for (int i = 1; i <= 20; ++i) {
            const unitmsg::Bytes w = unitmsg::torque(101000 * i / 20);
            samples.insert(samples.end(), w.begin(), w.end());
        }
        ASSERT_TRUE(unit.send_now(unitmsg::cat(
            {unitmsg::acq_start(a), samples, unitmsg::end_word(), unitmsg::tqmax_text("101.00"), unitmsg::stats(s)})));
        ASSERT_EQ(unit.next_word(WAIT_MS), 25);
        ASSERT_EQ(unit.next_word(WAIT_MS), 25);
    }
    // Runs the event loop until it ends (the operator's last step, or the
    // program's close, destroys "."), with `open` run first from inside it,
    // as a menu click runs, and the operator's hands at work. Gives up after
    // a while; afterwards every step must have been taken.
    void run_steps(const std::function<void()>& open) {
        tk::Timer opening;
        if (open) opening = tk::after(0, open);
        tk::Timer give_up = tk::after(4 * WAIT_MS, [this] {
            ADD_FAILURE() << "the operator's steps never all came about; left: " << hands.steps.size();
            tk::call({"destroy", "."});
        });
        tk::main_loop();
        give_up.cancel();
        EXPECT_TRUE(hands.steps.empty()) << hands.steps.size() << " steps not taken";
    }
    // Whether the worker's thread has ended or ends within the give-up time.
    // The unit keeps the link alive, so only a stop ends a connected worker.
    bool worker_ends() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (app->worker_obj->is_process_thread_alive() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !app->worker_obj->is_process_thread_alive();
    }
    // The unit drops the link; the operator acknowledges the box.
    void link_lost_acknowledged() {
        hands.press("Error", "ok");
        unit.close_now();
        ASSERT_TRUE(pump_until([&] { return !gui()._flag_connected_curr && hands.steps.empty(); }));
    }
    // The link was lost; a new connection is under way, and the unit has not
    // introduced itself yet.
    void connecting_again() {
        ASSERT_NO_FATAL_FAILURE(connect_declining());
        ASSERT_NO_FATAL_FAILURE(tighten());
        ASSERT_NO_FATAL_FAILURE(link_lost_acknowledged());
        ASSERT_NO_FATAL_FAILURE(ask_to_connect());
    }
    // A tightening of another program that opens a report of its own and
    // closes the one before (whose autosave fails if its folder is gone).
    void new_report() {
        app->g_queue.put(start({.id = 100, .screws = 0, .prg = 8}));
        app->g_queue.put(samples(100, {1.0, 2.0, 3.0}));
        app->g_queue.put(peak("2.5"));
        app->g_queue.put(result(100, record(1), true));
    }
};

// A table whose rows each run in a child process: in the parent, one child
// per row, side by side, each on an X server of its own, expected to play its
// row to the end and exit with status 0; in a child (the row's name in
// `variable`), play(row).
template <class Row, class Play>
void run_rows_in_children(const char* variable, const std::vector<Row>& table, Play play) {
    if (const char* name = std::getenv(variable)) {
        const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.name == std::string(name); });
        ASSERT_NE(row, table.end()) << name;
        play(*row);
        say_played(row->name);
        return;
    }
    std::vector<std::unique_ptr<ChildRun>> children;
    for (const Row& row : table)
        children.push_back(std::make_unique<ChildRun>(std::vector<std::string>{std::string(variable) + "=" + row.name}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    for (std::size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->wait_end(until), "exit 0") << table[i].name << "\n" << children[i]->output();
        EXPECT_TRUE(children[i]->played(table[i].name))
            << table[i].name << ": the child never played its row\n" << children[i]->output();
    }
}

}  // namespace apptest::live
