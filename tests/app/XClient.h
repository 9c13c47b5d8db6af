#pragma once
#include <string>
#include <vector>

// A second X client that looks at the program's windows as a window
// manager would (kept apart: Xlib's macros clash with GoogleTest's).
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return _display != nullptr; }
    // Every window below the root whose title is exactly title and whose
    // WM_CLASS instance name is instance.
    std::vector<unsigned long> find_windows(const std::string& title, const std::string& instance);
    int child_count(unsigned long window);
    // The window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW).
    void send_delete_window(unsigned long window);

private:
    void* _display;
};
