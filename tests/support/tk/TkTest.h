#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Helpers for tests that link marvane_tktest_main: its main() creates the
// process's one interpreter (under Xvfb) before the tests run. Listing the
// tests (--gtest_list_tests) needs no display.
namespace tk::test {

// Runs Tk events until cond() holds or the deadline passes; returns cond().
bool pump_until(const std::function<bool()>& cond,
                std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));
// Runs whatever is pending (events, idle callbacks) without waiting.
void pump();

// The window on the screen titled `title` (a box, a dialog, a popup: a
// toplevel child of the root window), or none. With several, the newest.
std::optional<std::string> shown_window(const std::string& title);

// Collects the lines that reach the interpreter's error handler while it
// lives; the default sink (standard error) is back afterwards.
class ErrorLines {
public:
    ErrorLines();
    ~ErrorLines();
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    const std::vector<std::string>& lines() const { return _lines; }

private:
    std::vector<std::string> _lines;
};

}  // namespace tk::test
