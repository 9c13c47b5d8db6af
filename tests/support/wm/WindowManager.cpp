#include "tests/support/wm/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/tk/PrivateXServer.h"
#include "tests/support/tmp/TestDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Windows come and go while we look at them; Xlib's default handler would end
// the process on the first BadWindow. Errors on our own connections are
// passed over; those on the toolkit's still reach its handler.
std::set<Display*>& own_displays() {
    static std::set<Display*> displays;
    return displays;
}
bool handler_installed = false;
XErrorHandler previous_handler = nullptr;
int on_x_error(Display* d, XErrorEvent* e) {
    if (own_displays().count(d) != 0) return 0;
    return previous_handler ? previous_handler(d, e) : 0;
}
Display* open_own_display() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    // Once: installed again, it would find itself as the handler to pass on to.
    if (!handler_installed) {
        previous_handler = XSetErrorHandler(on_x_error);
        handler_installed = true;
    }
    own_displays().insert(d);
    return d;
}
void close_own_display(Display* d) {
    if (!d) return;
    own_displays().erase(d);
    XCloseDisplay(d);
}

std::vector<unsigned long> window_list(Display* d, Window w, const char* property) {
    std::vector<unsigned long> out;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, XA_WINDOW, &type, &format, &n,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
        out.assign(ids, ids + n);
    }
    if (data) XFree(data);
    return out;
}

std::string utf8_property(Display* d, Window w, const char* property) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
    return text;
}

// The name of the window manager that manages the display, as it announces
// itself (the EWMH check window), or "" while there is none.
std::string managing_wm(Display* d) {
    const std::vector<unsigned long> check = window_list(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK");
    if (check.size() != 1) return "";
    const std::vector<unsigned long> itself = window_list(d, check[0], "_NET_SUPPORTING_WM_CHECK");
    if (itself.size() != 1 || itself[0] != check[0]) return "";
    return utf8_property(d, check[0], "_NET_WM_NAME");
}

Window parent_of(Display* d, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    return parent;
}

std::vector<Window> children_of(Display* d, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
    if (kids) {
        out.assign(kids, kids + n);
        XFree(kids);
    }
    return out;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

WindowManager::WindowManager() {
    if (!PrivateXServer::display_is_own()) {
        _failure = "no X server of the test process's own: a window manager would take over a shared display";
        return;
    }
    // Openbox reads its settings and keeps its files under the home folder:
    // one inside the test's own, with nothing in it but what openbox writes,
    // so the packaged settings apply.
    const std::filesystem::path home = test_dir() / "openbox-home";
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    const std::filesystem::path log = home / "openbox.log";
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Everything the child needs is made before the fork: after it, only calls
    // that are safe in a child of a threaded process.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("HOME=", 0) == 0 || var.rfind("XDG_", 0) == 0) continue;
        env.push_back(var);
    }
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.push_back(std::string(var) + "=" + home.string());
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    char openbox[] = "openbox";
    char no_session[] = "--sm-disable";
    char* argv[] = {openbox, no_session, nullptr};

    const pid_t pid = fork();
    if (pid < 0) {
        _failure = "cannot fork for openbox";
        if (log_fd >= 0) close(log_fd);
        return;
    }
    if (pid == 0) {
        // Openbox must not outlive a test process that crashes or aborts.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (log_fd >= 0) {
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
        }
        execvpe(openbox, argv, envp.data());
        _exit(127);
    }
    if (log_fd >= 0) close(log_fd);
    _pid = pid;

    _display = open_own_display();
    if (!_display) {
        _failure = "cannot open the display";
        _stop();
        return;
    }
    Display* d = dpy(_display);
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::string name;
    while ((name = managing_wm(d)).empty()) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            _failure = (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "openbox is not installed"
                                                                        : "openbox ended at its start")
                       + std::string(" (scripts/install-deps.sh --test installs it): ") + file_text(log);
            _stop();
            return;
        }
        if (Clock::now() >= until) {
            _failure = "openbox did not take over the display within 10 s: " + file_text(log);
            _stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (name != "Openbox") {
        _failure = "the display is managed by \"" + name + "\", not openbox";
        _stop();
        return;
    }
    _barrier = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, _barrier, PropertyChangeMask);
    // Openbox takes the windows already there (the main window) as it starts,
    // and drops what was sent to it before it was done: ask until it answers.
    const auto answered_until = Clock::now() + std::chrono::seconds(10);
    while (!settle(std::chrono::milliseconds(200))) {
        if (Clock::now() >= answered_until) {
            _failure = "openbox took over the display but does not answer: " + file_text(log);
            _stop();
            return;
        }
    }
}

WindowManager::~WindowManager() { _stop(); }

void WindowManager::_stop() {
    if (_display) {
        if (_barrier) XDestroyWindow(dpy(_display), _barrier);
        close_own_display(dpy(_display));
        _display = nullptr;
        _barrier = 0;
    }
    if (_pid <= 0) return;
    // On SIGTERM openbox hands every window back to the bare server.
    kill(_pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (waitpid(_pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() >= until) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _pid = -1;
}

bool WindowManager::settle(std::chrono::milliseconds deadline) {
    if (!running()) return false;
    Display* d = dpy(_display);
    // Openbox answers a request for a window's frame extents by setting them
    // on the window; it handles its events in the order the server sent them,
    // so once the answer is there, everything sent before the request was
    // handled too.
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XSync(d, False);
    XEvent ev;
    while (XCheckWindowEvent(d, _barrier, PropertyChangeMask, &ev)) {
    }
    XEvent req{};
    req.xclient.type = ClientMessage;
    req.xclient.window = _barrier;
    req.xclient.message_type = request;
    req.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &req);
    XFlush(d);
    const auto until = Clock::now() + deadline;
    while (true) {
        while (XCheckWindowEvent(d, _barrier, PropertyChangeMask, &ev))
            if (ev.xproperty.atom == extents && ev.xproperty.state == PropertyNewValue) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
}

std::vector<unsigned long> WindowManager::stacking() {
    if (!running()) return {};
    Display* d = dpy(_display);
    return window_list(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
}

int WindowManager::_place(unsigned long window, const std::vector<unsigned long>& clients) {
    if (clients.empty()) return -1;
    Display* d = dpy(_display);
    // A toolkit toplevel lies inside a wrapper window of the toolkit's, which
    // is the one openbox manages.
    for (Window w = window; w != 0 && w != DefaultRootWindow(d); w = parent_of(d, w)) {
        const auto it = std::find(clients.begin(), clients.end(), w);
        if (it != clients.end()) return static_cast<int>(it - clients.begin());
    }
    return -1;
}

int WindowManager::stacking_place(unsigned long window) { return _place(window, stacking()); }

std::optional<std::pair<int, int>> WindowManager::close_button(unsigned long window) {
    const std::vector<unsigned long> clients = stacking();
    const int place = _place(window, clients);
    if (place < 0) return std::nullopt;
    const Window managed = clients[static_cast<std::size_t>(place)];
    Display* d = dpy(_display);
    const Window root = DefaultRootWindow(d);
    // Openbox's frame is the child of the root that holds the managed window;
    // its title bar is the strip above the window.
    Window frame = managed;
    for (Window up = parent_of(d, frame); up != 0 && up != root; up = parent_of(d, up)) frame = up;
    int wx = 0, wy = 0;
    Window child = 0;
    XTranslateCoordinates(d, managed, root, 0, 0, &wx, &wy, &child);
    // The title's buttons are small squares on the screen above the window.
    std::optional<std::pair<int, int>> best;
    std::vector<Window> todo{frame};
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        const std::vector<Window> kids = children_of(d, w);
        todo.insert(todo.end(), kids.begin(), kids.end());
        XWindowAttributes a;
        if (w == frame || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
        if (a.width != a.height || a.width < 6 || a.width > 40) continue;
        int x = 0, y = 0;
        XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
        if (y + a.height > wy) continue;
        const std::pair<int, int> middle{x + a.width / 2, y + a.height / 2};
        if (!best || middle.first > best->first) best = middle;
    }
    return best;
}

RealPointer::RealPointer() : _display(nullptr) {
    if (!PrivateXServer::display_is_own()) return;  // the pointer of a shared display is every test's
    Display* d = open_own_display();
    int event_base, error_base, major, minor;
    if (d && !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        close_own_display(d);
        d = nullptr;
    }
    _display = d;
}

RealPointer::~RealPointer() { close_own_display(dpy(_display)); }

void RealPointer::click(int x, int y, int button, int count) {
    if (!_display) return;
    Display* d = dpy(_display);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    }
    XSync(d, False);
}
