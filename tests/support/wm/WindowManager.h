#pragma once
// A window manager (openbox) on the test process's own X server, for the few
// tests that need one: only a window manager raises the window it is clicked
// on, keeps a transient above its master and stacks windows as a desktop
// does. The rest of the suite runs on a bare server.
//
//   WindowManager wm;                          // openbox manages the display from here
//   ASSERT_TRUE(wm.running()) << wm.failure();
//   RealPointer().click(x, y);                 // the operator's mouse, through the X server
//   ASSERT_TRUE(wm.settle());                  // openbox has acted on the click
//   EXPECT_GT(wm.stacking_place(popup_id), wm.stacking_place(main_id));
//
// It only ever starts on the X server the test process started for itself
// (tests/support/tk): on a shared display it would take over other tests'
// windows. Openbox runs with its packaged settings (a click focuses and
// raises) and a home folder inside the test's own; it ends with this object,
// and the windows go back to the bare server.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return _pid > 0 && _display != nullptr; }
    // Why it is not running.
    const std::string& failure() const { return _failure; }

    // Returns once openbox has handled everything the X server had sent it
    // before this call (a click, a new window); false after `deadline`.
    bool settle(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    // The windows openbox manages, bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> stacking();
    // The place in stacking() of the managed window that holds `window` (a
    // toplevel's "winfo id"), or -1 when openbox does not manage it.
    int stacking_place(unsigned long window);
    // The middle of the close button that openbox draws in the title bar of
    // the managed window holding `window`, in the screen's coordinates; none
    // while openbox does not manage it. With the packaged title layout
    // ("NLIMC") the close button is the title's rightmost button.
    std::optional<std::pair<int, int>> close_button(unsigned long window);

private:
    void _stop();
    // The place in `clients` of the managed window that holds `window`; -1: none.
    int _place(unsigned long window, const std::vector<unsigned long>& clients);
    pid_t _pid = -1;
    void* _display = nullptr;  // our own connection, to ask what openbox did
    unsigned long _barrier = 0;  // the window settle() asks about
    std::string _failure;
};

// The operator's mouse: pointer moves and button presses made by the X server
// itself (XTEST), so the window manager sees them as it sees a real mouse.
// Coordinates are the screen's.
class RealPointer {
public:
    RealPointer();
    ~RealPointer();
    RealPointer(const RealPointer&) = delete;
    RealPointer& operator=(const RealPointer&) = delete;

    bool ok() const { return _display != nullptr; }
    // Moves to (x, y) and presses and releases `button` `count` times in a
    // row (2: a double click); returns once the server has done it.
    void click(int x, int y, int button = 1, int count = 1);

private:
    void* _display;
};
