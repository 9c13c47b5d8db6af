/*
 * Helpers that drive the interpreter from a test by running Tk events one at a time on the calling
 * thread. Nothing in Tk moves while a test merely sleeps, so waiting goes through pump_until, as
 * take_keyboard does.
 */
#include "tests/support/tk/TkTest.h"

#include <thread>

#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Widget.h"
#include "tk/Interp.h"

namespace tk::test {

bool pump_until(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond()) {
        // Asks once more at the deadline, as the last event may have made the condition true.
        if (std::chrono::steady_clock::now() >= end) return cond();
        if (!tk::do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pump() {
    while (tk::do_one_event(false)) {
    }
}

std::optional<std::string> shown_window(const std::string& title) {
    if (tk::main_window_count() == 0) return std::nullopt;
    std::optional<std::string> found;
    for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list()) {
        const tk::Widget w(child.str());
        if (tk::winfo("toplevel", w).str() != w.path()) continue;
        // No break here: a later match replaces an earlier one.
        if (tk::wm({"title", w}).str() == title && tk::winfo_int("viewable", w) == 1) found = w.path();
    }
    return found;
}

bool take_keyboard(const tk::Widget& w, std::chrono::milliseconds deadline) {
    tk::call({"focus", "-force", w});
    return pump_until([&] { return tk::call_str({"focus"}) == w.path(); }, deadline);
}

void request_close(const tk::Widget& top) {
    const std::vector<tk::Obj> command = tk::wm({"protocol", top, "WM_DELETE_WINDOW"}).to_list();
    tk::call(command);
}

ErrorLines::ErrorLines() {
    tk::Interp::set_error_sink([this](const std::string& line) { _lines.push_back(line); });
}
// The sink holds this object's address, so it has to go before _lines does.
ErrorLines::~ErrorLines() { tk::Interp::set_error_sink(nullptr); }

}  // namespace tk::test
