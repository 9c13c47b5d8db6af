#pragma once
// Base of every popup window: remembers where the popup appears, makes its
// toplevel on demand, transient for the box or popup holding the grab, else
// for the main window (a window manager keeps it above them, whatever is
// clicked; see GrabHandover.h), gives it the program icon,
// makes it modal through the grab (never a blocking call) and routes the
// window manager's close request to the popup's own close operation. When it goes, however it goes, the grab
// and focus go back to whoever had them when it opened (a box waiting below
// is modal again; see GrabHandover.h).
#include <functional>
#include <optional>
#include <string>

#include "tk/Command.h"
#include "tk/Widget.h"

class CustomPopup {
public:
    explicit CustomPopup(int x = 20, int y = 20) : _x(x), _y(y) {}
    // Takes a still open window down with it, so no callback outlives us.
    virtual ~CustomPopup();
    // The window's callbacks refer to this object: it stays where it was made.
    CustomPopup(const CustomPopup&) = delete;
    CustomPopup& operator=(const CustomPopup&) = delete;

    tk::Widget popup;  // made by _open; still names the window after _close
    int _x;
    int _y;

    // Makes the toplevel at (_x, _y) (a coordinate given here replaces the
    // stored one for good), transient for the toplevel holding the grab, else
    // for the main window ("."), sets the icon, takes the grab and routes
    // WM_DELETE_WINDOW to _close(). Sets no title. A transient follows its
    // master: while the main window is iconified, the popup shows with it
    // when it comes back.
    void _open(std::optional<int> x = {}, std::optional<int> y = {});
    // Gives back the grab and focus and destroys the window. A popup is closed once:
    // closing one that was never opened, or a second time, throws tk::Error.
    virtual void _close();

    // True from _open until the window is gone, however it went.
    bool is_open() const;

protected:
    // Sends the window manager's close request to fn instead of _close.
    void _route_close_request(std::function<void()> fn);
    // One attempt at the grab; throws tk::Error when the toolkit refuses it.
    virtual void _grab_set();

private:
    void _take_grab();
    static void _report_grab_failure(const std::string& why);
    tk::Command _close_request;
    tk::Command _map_binding;
};
