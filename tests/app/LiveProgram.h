#pragma once
// The whole program with the real worker, the fake unit on 127.0.0.1 and the
// real boxes, played by an operator whose hands act from the application's
// own timer (so also inside a box's event loop); and the child process that
// a case runs in when it ends the process's one Tk application.
//
//   Program p;                       // autosave on, into a folder of its own
//   p.connect_declining();
//   p.hands.press("Delete All Reports?", "yes");
//   Child child("MARVANE_MY_ROW", "row name");   // from the parent test
//   EXPECT_EQ(child.wait_end(until), "exit 0");
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "tests/app/GuiRig.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"
#include "tests/table/XlsxDump.h"
#include "tk/Timer.h"
#include "widgets/TkDialogs.h"

extern char** environ;

namespace apptest::live {

constexpr int WAIT_MS = 8000;
inline const std::string kTitle = "Marvane v1.3.5";

// The toolkit's boxes and file dialogs, all but the folder chooser, which
// only turns autosave on here.
class ToolkitDialogs : public TkDialogs {
public:
    std::string folder;
    std::string ask_directory(const std::string&, const std::string&, const std::string&) override { return folder; }
};

// A toplevel of the application titled `title` that is on the screen.
inline std::optional<tk::Widget> shown(const std::string& title) {
    if (tk::main_window_count() == 0) return std::nullopt;
    std::vector<std::string> paths{"."};
    for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list()) paths.push_back(child.str());
    for (const std::string& p : paths) {
        const tk::Widget w(p);
        if (tk::winfo("toplevel", w).str() != p) continue;
        if (tk::wm({"title", w}).str() == title && tk::winfo_int("viewable", w) == 1) return w;
    }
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
        invoke("Actions", "Connect");
        ASSERT_TRUE(gui().popup_connect);
        gui().popup_connect->entry_ip.call({"delete", 0, "end"});
        gui().popup_connect->entry_ip.call({"insert", 0, "127.0.0.1"});
        gui().popup_connect->btn_connect.call({"invoke"});
        ASSERT_TRUE(unit.accept_now(WAIT_MS));
        ASSERT_EQ(unit.next_word(WAIT_MS), 20);
        unitmsg::Intro intro;
        intro.fw = "0H.00.21";
        ASSERT_TRUE(unit.send_now(unitmsg::intro(intro)));
        ASSERT_EQ(unit.next_word(WAIT_MS), 71);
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
    // The unit's side of it; the worker has taken it all once this returns.
    void send_tightening() {
        unitmsg::AcqStart a;
        a.trg_delay = 0;
        unitmsg::Stats s;
        s.ok = 1;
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
    // The unit drops the link; the operator acknowledges the box.
    void link_lost_acknowledged() {
        hands.press("Error", "ok");
        unit.close_now();
        ASSERT_TRUE(pump_until([&] { return !gui()._flag_connected_curr && hands.steps.empty(); }));
    }
};

// One case in a process of its own: this executable, this test, the row's
// name in the environment variable `variable`. The children run side by side, each on an X
// server of its own.
class Child {
public:
    Child(const char* variable, const std::string& row) {
        const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        // Everything exec needs is made before the fork: the child only execs.
        const std::string marker = std::string(variable) + "=";
        std::vector<std::string> env_text{marker + row};
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with(marker)) env_text.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& text : env_text) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string arg0 = exe, arg1 = filter;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        _out_path = (std::filesystem::temp_directory_path() / "marvane_child_XXXXXX").string();
        const int fd = mkstemp(_out_path.data());
        if (fd < 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            execve(exe.c_str(), argv, envp.data());
            _exit(127);
        }
        close(fd);
    }
    ~Child() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        unlink(_out_path.c_str());
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // "exit 0", "exit 1", "signal 11", "timed out"...
    std::string wait_end(std::chrono::steady_clock::time_point until) {
        if (_pid <= 0) return "not started";
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) return "timed out";
        _pid = 0;
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        return "signal " + std::to_string(WTERMSIG(status));
    }
    std::string output() const {
        std::ifstream in(_out_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string _out_path;
    pid_t _pid = -1;
};

// A table whose rows each run in a child process: in the parent, one child
// per row, side by side, each expected to end with exit status 0; in a child
// (the row's name in `variable`), play(row).
template <class Row, class Play>
void run_rows_in_children(const char* variable, const std::vector<Row>& table, Play play) {
    if (const char* name = std::getenv(variable)) {
        const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.name == std::string(name); });
        ASSERT_NE(row, table.end()) << name;
        play(*row);
        return;
    }
    std::vector<std::unique_ptr<Child>> children;
    for (const Row& row : table) children.push_back(std::make_unique<Child>(variable, row.name));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->wait_end(until), "exit 0") << table[i].name << "\n" << children[i]->output();
}

}  // namespace apptest::live
