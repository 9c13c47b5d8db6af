#pragma once
// Small helpers for driving popups the way the operator would.
#include <filesystem>
#include <string>

#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Widget.h"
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

// The window manager's close box.
inline void close_box(const tk::Widget& top) {
    std::string cmd = tk::wm({"protocol", top, "WM_DELETE_WINDOW"}).str();
    tk::call({cmd});
    tk::test::pump();
}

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
