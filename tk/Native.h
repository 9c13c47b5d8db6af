#pragma once
// The X side of a Tk window, for code that draws into it itself (the plot
// layer's figures). Include it in .cpp files only: Xlib's macros (None,
// Status, Bool, ...) would otherwise reach every file that includes yours.
//     const tk::NativeWindow win = tk::native_window(frame);   // X window made now
//     tk::XEvents on_x(frame, ExposureMask, [&](const XEvent& e) { ... });
#include <X11/Xlib.h>

#include <functional>
#include <memory>

#include "tk/Widget.h"

namespace tk {

struct NativeWindow {
    Display* display = nullptr;
    Window id = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool mapped = false;
};

// Tk creates a window's X window only when it is first mapped; this makes it
// exist at once. Throws tk::Error when the widget does not exist.
NativeWindow native_window(const Widget& w);

// Hands every X event of `mask` that reaches the widget's window to `cb`
// (Tk_CreateEventHandler) while the handle lives, or until the window dies.
// Handlers run in the order they were made, before the window's bindings. An
// exception escaping cb is reported (Interp::report_error), as a binding's.
class XEvents {
public:
    XEvents();
    XEvents(const Widget& w, long mask, std::function<void(const XEvent&)> cb);
    XEvents(XEvents&& o) noexcept;
    XEvents& operator=(XEvents&& o) noexcept;
    XEvents(const XEvents&) = delete;
    XEvents& operator=(const XEvents&) = delete;
    ~XEvents();

    struct State;

private:
    void release();
    std::unique_ptr<State> _s;
};

}  // namespace tk
