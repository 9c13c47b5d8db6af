#include "widgets/CustomPopup.h"

#include <iostream>
#include <string>

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Interp.h"
#include "widgets/GrabHandover.h"
#include "widgets/WindowIcon.h"

CustomPopup::~CustomPopup() {
    if (!popup.valid() || !tk::Interp::exists()) return;
    try {
        if (popup.exists()) {
            give_grab_back(popup);
            tk::grab_release(popup);
            popup.destroy();
        }
    } catch (const std::exception&) {
    }
}

bool CustomPopup::is_open() const { return popup.valid() && popup.exists(); }

void CustomPopup::_open(std::optional<int> x, std::optional<int> y) {
    popup = tk::Widget::create(tk::Widget::root(), "toplevel");
    if (x) _x = *x;
    if (y) _y = *y;
    tk::wm({"geometry", popup, "+" + std::to_string(_x) + "+" + std::to_string(_y)});
    set_window_icon(popup);
    // Transient for whoever holds the grab, else the main window: a window
    // manager raises the window it is clicked on, and without a master to
    // stay above the popup would vanish behind a window that takes no input
    // while the popup holds the grab; the program would look hung.
    remember_grab_holder(popup, tk::Widget::root());
    _take_grab();
    _route_close_request([this] { _close(); });
}

void CustomPopup::_take_grab() {
    try {
        _grab_set();
        return;
    } catch (const tk::Error& err) {
        // While a mouse button is down (a double click opens the pads) Tk
        // turns the grab into a global one, which X11 refuses for a window
        // that is not viewable yet: take it as soon as the new toplevel is
        // mapped. A window already on the screen will not be mapped again,
        // so its failure is final.
        if (tk::winfo_int("viewable", popup) == 1) {
            _report_grab_failure(err.what());
            return;
        }
    }
    const std::string path = popup.path();
    _map_binding = tk::bind(popup, "<Map>", [this, path](const tk::Event& e) {
        if (e.widget != path) return;  // a child's map reaches the toplevel's tag too
        try {
            _grab_set();
        } catch (const tk::Error& err) {
            _report_grab_failure(err.what());
        }
        _map_binding.reset();
    });
}

void CustomPopup::_grab_set() { tk::grab_set(popup); }

void CustomPopup::_report_grab_failure(const std::string& why) {
    std::cout << "CustomPopup grab failed: " << tk::one_line(why) << std::endl;
}

void CustomPopup::_route_close_request(std::function<void()> fn) {
    tk::Command cmd(std::move(fn));
    tk::wm({"protocol", popup, "WM_DELETE_WINDOW", cmd});
    _close_request = std::move(cmd);
}

void CustomPopup::_close() {
    if (!popup.valid()) throw tk::Error("popup was never opened");
    // Tk ignores a grab release for a window that is gone; a second close is still a fault.
    if (!popup.exists()) throw tk::Error("bad window path name \"" + popup.path() + "\"");
    give_grab_back(popup);
    tk::grab_release(popup);
    tk::call({"destroy", popup});
}
