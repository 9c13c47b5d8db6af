/*
 * Runs the current test again in a forked copy of this executable and reports how it ended and
 * what it wrote. The constructor prepares arguments, environment and an output file, then forks;
 * wait_end polls for the end, and the destructor cleans up whatever is left. The process id
 * carries the state: above zero means a child not yet collected.
 */
#include "tests/support/child/ChildRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

std::string played_line(const std::string& row) { return "[ PLAYED   ] " + row + "\n"; }

// Keeps the equals sign, so that A= does not match AB=. A line without one gives an empty name, as
// npos + 1 wraps to 0.
std::string_view name_of(std::string_view line) { return line.substr(0, line.find('=') + 1); }

}  // namespace

ChildRun::ChildRun(const std::vector<std::string>& extra_env) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no name to filter by; the process id stays -1 and wait_end
    // answers "not started".
    if (!test) return;
    // Everything exec needs is made before the fork: the child only execs.
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e; ++e) {
        const std::string_view inherited(*e);
        if (inherited.starts_with("GTEST_")) continue;
        bool replaced = false;
        for (const std::string& line : extra_env) replaced = replaced || name_of(line) == name_of(inherited);
        if (!replaced) env_text.emplace_back(inherited);
    }
    // The pointers lead into the strings of env_text, so they are taken once that vector has
    // stopped growing.
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    std::string arg1 = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    _out_path = (std::filesystem::temp_directory_path() / "marvane_child_XXXXXX").string();
    // Replaces the X characters in _out_path with the name it really created.
    const int fd = mkstemp(_out_path.data());
    if (fd < 0) return;
    std::fflush(nullptr);  // nothing buffered is written twice
    _pid = fork();
    if (_pid == 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execve(exe.c_str(), argv, envp.data());
        // Reached if exec failed. Leaving this way skips the exit handlers and buffers copied from
        // the parent, and the parent sees "exit 127".
        _exit(127);
    }
    close(fd);
}

ChildRun::~ChildRun() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (!_out_path.empty()) unlink(_out_path.c_str());
}

std::string ChildRun::wait_end(std::chrono::steady_clock::time_point until) {
    if (_pid <= 0) return "not started";
    int status = 0;
    pid_t done = 0;
    // The child is asked before the clock, so one that has already ended is reported even when the
    // deadline has passed.
    while ((done = waitpid(_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) return "timed out";
    // The child is collected and its id may be reused, so the destructor must not signal it.
    _pid = 0;
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status));
}

std::string ChildRun::output() const {
    std::ifstream in(_out_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ChildRun::played(const std::string& row) const {
    const std::string text = output();
    const std::string line = played_line(row);
    // The whole line has to match, from a line start to its newline, so "save" is not found in
    // "save-first".
    return text.starts_with(line) || text.find("\n" + line) != std::string::npos;
}

void say_played(const std::string& row) {
    // Straight to the file descriptor: a test may have taken std::cout's buffer.
    std::cout.flush();
    std::fflush(nullptr);
    const std::string line = played_line(row);
    std::size_t at = 0;
    while (at < line.size()) {
        // A write may take part of the line, so the loop goes on from where it stopped.
        const ssize_t n = write(STDOUT_FILENO, line.data() + at, line.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
}
