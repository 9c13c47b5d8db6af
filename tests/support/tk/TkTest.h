#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/Widget.h"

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

// Gives w the keyboard, as a click or the window manager would (Xvfb has no
// window manager to hand it over), and waits until it is there.
bool take_keyboard(const tk::Widget& w, std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));

// The window manager's close request: the window's WM_DELETE_WINDOW command,
// a command with its words (the toolkit's file dialog names itself in it).
void request_close(const tk::Widget& top);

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
