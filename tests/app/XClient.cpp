/*
 * Finds windows by title and instance name over an X connection of its own, counts their children
 * and asks them to close. A search walks the window tree from the root and yields plain ids, which
 * the caller hands to the other calls. Windows may vanish in between, so a failed lookup ends in
 * an empty name, a skipped branch or a zero count. Check ok() first: the other methods use the
 * connection without testing it.
 */
#include "tests/app/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

std::string window_name(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    // Clients that set no UTF-8 title are matched by the older WM_NAME.
    if (name.empty()) {
        char* old = nullptr;
        if (XFetchName(d, w, &old) && old) {
            name = old;
            XFree(old);
        }
    }
    return name;
}

std::string instance_name(Display* d, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return "";
    std::string name = hint.res_name ? hint.res_name : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

void find(Display* d, Window w, const std::string& title, const std::string& instance,
          std::vector<unsigned long>& out) {
    // The walk goes on below a match, so nested windows can match too.
    if (window_name(d, w) == title && instance_name(d, w) == instance) out.push_back(w);
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) find(d, kids[i], title, instance, out);
    if (kids) XFree(kids);
}

}  // namespace

// Windows of other clients come and go while we walk the tree; Xlib's
// default handler would end the process on the first BadWindow.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Xlib keeps one error handler for the whole process, not one per connection.
XClient::XClient() : _display(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_errors); }
XClient::~XClient() {
    if (_display) XCloseDisplay(dpy(_display));
}

std::vector<unsigned long> XClient::find_windows(const std::string& title, const std::string& instance) {
    std::vector<unsigned long> out;
    find(dpy(_display), DefaultRootWindow(dpy(_display)), title, instance, out);
    return out;
}

int XClient::child_count(unsigned long window) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(dpy(_display), window, &root, &parent, &kids, &n);
    if (kids) XFree(kids);
    return static_cast<int>(n);
}

void XClient::send_delete_window(unsigned long window) {
    Display* d = dpy(_display);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    // XSendEvent only queues the request; without the flush it could stay in this client's buffer.
    XFlush(d);
}
