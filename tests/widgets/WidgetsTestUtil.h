#pragma once
// Small helpers for driving popups and boxes the way the operator would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Timer.h"
#include "tk/Widget.h"
#include "widgets/MessageBox.h"
#include "widgets/Styles.h"

namespace wtest {

// The styles the main window defines and the dialogs rely on.
inline void define_styles() { define_shared_styles(); }

// Waits until the window is on the screen (the popup's grab needs it).
inline bool wait_viewable(const tk::Widget& w) {
    return tk::test::pump_until([&] { return w.exists() && tk::winfo_int("viewable", w) == 1; });
}

// Press and release of a mouse button over w, as the server would send them.
inline void click(const tk::Widget& w, int button = 1) {
    tk::event_generate(w, "<ButtonPress-" + std::to_string(button) + ">", {"-x", 2, "-y", 2});
    tk::event_generate(w, "<ButtonRelease-" + std::to_string(button) + ">", {"-x", 2, "-y", 2});
    tk::test::pump();
}

// The window manager's close box, and what follows from it.
inline void close_box(const tk::Widget& top) {
    tk::test::request_close(top);
    tk::test::pump();
}

// Acts as the operator on the window titled `title` once it is on the screen
// (from a timer, so also inside a box's event loop). A box or dialog that
// does not do its part fails the test with a message instead of holding it
// until ctest's time-out: one still up `limit` after the act is closed
// through its close button (destroyed, should that not close it); when the
// window never came up within `limit`, every box of ours still waiting is
// ended, since a call that waits for it cannot return otherwise.
class Operator {
public:
    Operator(std::string title, std::function<void(const tk::Widget&)> act,
             std::chrono::milliseconds limit = std::chrono::seconds(10))
        : _title(std::move(title)), _act(std::move(act)), _limit_ms(static_cast<int>(limit.count())) {
        _poll = tk::after(5, [this] { _step(); });
        _limit = tk::after(_limit_ms, [this] { _expire(); });
    }

private:
    void _step() {
        if (const auto shown = tk::test::shown_window(_title)) {
            _acted_on = *shown;
            _act(tk::Widget(*shown));
        } else {
            _poll = tk::after(5, [this] { _step(); });
        }
    }
    void _expire() {
        _poll.cancel();
        if (!_acted_on) {
            ADD_FAILURE() << "\"" << _title << "\" never came up within " << _limit_ms << " ms";
            end_boxes();
            return;
        }
        const tk::Widget w(*_acted_on);
        if (!w.exists() || tk::winfo_int("viewable", w) == 0) return;  // the toolkit's file dialog is kept withdrawn
        ADD_FAILURE() << "\"" << _title << "\" still up " << _limit_ms << " ms after the operator acted on it";
        try {
            tk::test::request_close(w);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "its close request failed: " << e.what();
        }
        if (w.exists() && tk::winfo_int("viewable", w) == 1) w.destroy();
    }
    std::string _title;
    std::function<void(const tk::Widget&)> _act;
    int _limit_ms;
    std::optional<std::string> _acted_on;
    tk::Timer _poll, _limit;
};

inline std::string grid_info(const tk::Widget& w, const char* option) {
    auto info = tk::call({"grid", "info", w}).to_strings();
    for (size_t i = 0; i + 1 < info.size(); i += 2)
        if (info[i] == option) return info[i + 1];
    return "?";
}

// Runs a test part in another working directory (pictures missing) and
// comes back.
class InDir {
public:
    explicit InDir(const std::filesystem::path& dir) : _old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDir() { std::filesystem::current_path(_old); }

private:
    std::filesystem::path _old;
};

}  // namespace wtest
