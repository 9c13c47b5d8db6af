#include "tk/Native.h"

#include <exception>

#include <tcl.h>
#include <tk.h>

#include "tk/Error.h"
#include "tk/Interp.h"

namespace tk {
namespace {

Tk_Window tk_window(const Widget& w) {
    Tcl_Interp* interp = Interp::raw();
    const Tk_Window win = Tk_NameToWindow(interp, w.path().c_str(), Tk_MainWindow(interp));
    if (!win) throw Error("no window \"" + w.path() + "\"");
    return win;
}

}  // namespace

NativeWindow native_window(const Widget& w) {
    const Tk_Window win = tk_window(w);
    Tk_MakeWindowExist(win);
    return {Tk_Display(win), Tk_WindowId(win), Tk_Visual(win), Tk_Depth(win), Tk_IsMapped(win) != 0};
}

struct XEvents::State {
    Tk_Window win = nullptr;
    long mask = 0;
    std::function<void(const XEvent&)> cb;
};

namespace {

// StructureNotify is always asked for: on DestroyNotify Tk frees the window's
// handlers itself, so the handle must not delete it again.
void on_event(ClientData data, XEvent* e) {
    auto* s = static_cast<XEvents::State*>(data);
    if (e->type == DestroyNotify) s->win = nullptr;
    const std::function<void(const XEvent&)> cb = s->cb;  // the callback may end the handle
    // Nothing may unwind through the toolkit's C frames: a failure is reported
    // as every callback's is.
    try {
        cb(*e);
    } catch (const std::exception& ex) {
        Interp::report_error(ex.what());
    }
}

}  // namespace

XEvents::XEvents(const Widget& w, long mask, std::function<void(const XEvent&)> cb)
    : _s(std::make_unique<State>(State{tk_window(w), mask | StructureNotifyMask, std::move(cb)})) {
    Tk_CreateEventHandler(_s->win, static_cast<unsigned long>(_s->mask), on_event, _s.get());
}

XEvents::XEvents() = default;

XEvents::XEvents(XEvents&& o) noexcept : _s(std::move(o._s)) {}

XEvents& XEvents::operator=(XEvents&& o) noexcept {
    if (this != &o) {
        release();
        _s = std::move(o._s);
    }
    return *this;
}

XEvents::~XEvents() { release(); }

void XEvents::release() {
    if (_s && _s->win && Interp::exists())
        Tk_DeleteEventHandler(_s->win, static_cast<unsigned long>(_s->mask), on_event, _s.get());
    _s.reset();
}

}  // namespace tk
