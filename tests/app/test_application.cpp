// The program's window: title, tabs, pictures, and a clean exit on close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Application.h"
#include "tests/app/XClient.h"
#include "tests/support/tk/TkTest.h"
#include "tests/support/tmp/TestDir.h"
#include "tk/Tk.h"
#include "widgets/Pictures.h"

namespace {

const std::string kTitle = "Marvane v1.3.5";

TEST(Application, RootWindowHasTitleAndThreeTabs) {
    tk::test::ErrorLines errors;
    testing::internal::CaptureStdout();
    LmxApp app;
    app.run();
    tk::update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the icon should load";
    EXPECT_EQ(tk::wm({"title", "."}).str(), kTitle);
    std::vector<std::string> tabs;
    for (const tk::Obj& page : app.gui_obj->notebook.call({"tabs"}).to_list())
        tabs.push_back(app.gui_obj->notebook.call({"tab", page, "-text"}).str());
    EXPECT_EQ(tabs, (std::vector<std::string>{"    Real-time    ", "    Report & Stats    ",
                                              "    Programs & Settings    "}));
    EXPECT_EQ(tk::font_actual(tk::Obj(tk::style_lookup("Note.TNotebook.Tab", "-font")), "-family"), "Carlito");
    EXPECT_TRUE(errors.lines().empty());
}

TEST(Application, EveryPictureLoads) {
    const char* files[] = {"ToggleOn.PNG", "ToggleOff.PNG", "toggle_on.gif", "toggle_off.gif", "DeleteWhite.png",
                           "OkIcon.png",   "XIconRed.png",  "ShiftWhite.png"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        tk::Photo p = load_picture(f);
        EXPECT_GE(p.width(), 16);
        EXPECT_GE(p.height(), 16);
    }
    EXPECT_NO_THROW(tk::set_icon_from_ico(tk::Widget::root(), picture_bytes("favicon.ico"), false));
    EXPECT_THROW(tk::set_icon_from_ico(tk::Widget::root(), picture_bytes("OkIcon.png"), false), tk::Error)
        << "a picture that is no icon";
}

// --- the real program, seen from another X client ---

struct ProgramRun {
    std::string failure;  // empty when the window came up and the program ended
    int exit_code = -1;
    std::string output;   // standard output
};

// Starts the program exe in cwd, waits for its window, sends the window
// manager's close request and waits for the program to end.
ProgramRun run_and_close(const std::string& exe, const std::string& cwd) {
    ProgramRun r;
    XClient x;
    if (!x.ok()) { r.failure = "no X display"; return r; }
    // Other test processes on this display may show such a window too. Tk
    // names the application after argv[0], so a name of our own marks ours.
    const std::string instance = "marvane-" + std::to_string(getpid());
    std::string out_path = (test_dir() / "out_XXXXXX").string();
    int out_fd = mkstemp(out_path.data());
    if (out_fd < 0) { r.failure = "mkstemp"; return r; }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execl(exe.c_str(), instance.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out_fd);
    // However the test ends, the program does not outlive it.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned long w = 0;
    int status = 0;
    pid_t done = 0;
    while (!w && done == 0 && std::chrono::steady_clock::now() < end) {
        for (unsigned long id : x.find_windows(kTitle, instance)) w = id;
        if (!w) done = waitpid(pid, &status, WNOHANG);
        if (!w && done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w && x.child_count(w) < 1) r.failure = "the window shows no content";
    if (w) x.send_delete_window(w);

    while (w && done == 0 && std::chrono::steady_clock::now() < end + std::chrono::seconds(10)) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == pid) reaper.pid = 0;
    std::ifstream f(out_path);
    std::stringstream output;
    output << f.rdbuf();
    unlink(out_path.c_str());
    r.output = output.str();
    if (!w && done == pid && WIFEXITED(status)) {
        r.failure = "ended before its window showed";
        r.exit_code = WEXITSTATUS(status);
    } else if (!w)
        r.failure = "no window titled " + kTitle;
    else if (done != pid)
        r.failure = "still running after the close request";
    else if (!WIFEXITED(status))
        r.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    else
        r.exit_code = WEXITSTATUS(status);
    return r;
}

TEST(Application, ProgramOpensItsWindowAndExitsZeroWhenClosed) {
    std::string empty_dir = (test_dir() / "cwd_XXXXXX").string();
    ASSERT_NE(mkdtemp(empty_dir.data()), nullptr);
    // What an installation gives: the program file alone in a folder of its own.
    std::string alone_dir = (test_dir() / "alone_XXXXXX").string();
    ASSERT_NE(mkdtemp(alone_dir.data()), nullptr);
    const std::filesystem::path alone = std::filesystem::path(alone_dir) / "marvane";
    std::filesystem::copy_file(MARVANE_EXE, alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
    struct Row {
        const char* name;
        std::string exe;
        std::string cwd;
    } rows[] = {
        {"from the repository", MARVANE_EXE, MARVANE_SOURCE_DIR},
        // The pictures are built in: the menu switches show their state by them.
        {"from a folder without imgs", MARVANE_EXE, empty_dir},
        {"a copy of the program alone, from another folder", alone.string(), empty_dir},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramRun r = run_and_close(row.exe, row.cwd);
        EXPECT_EQ(r.failure, "") << r.output;
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output, "") << "no line about the icon or anything else";
    }
    std::filesystem::remove_all(alone_dir);
    rmdir(empty_dir.c_str());
}

}  // namespace
