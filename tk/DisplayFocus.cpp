#include "tk/DisplayFocus.h"

#include <tcl.h>
#include <tk.h>

#include <cstring>
#include <iostream>

extern "C" {
#include <tkInt.h>
}

namespace tk {
namespace {

// Runs for every event Tk handles, first of all its handlers; Tk hands the
// DestroyNotify it makes for a window it is destroying here while the window
// is still whole (flagged dead, not yet freed).
int forget_dead_focus(ClientData, XEvent* event) {
    if (event->type != DestroyNotify) return 0;
    TkWindow* dying = reinterpret_cast<TkWindow*>(Tk_IdToWindow(event->xany.display, event->xdestroywindow.window));
    if (dying == nullptr || !(dying->flags & TK_ALREADY_DEAD)) return 0;
    TkDisplay* display = dying->dispPtr;
    if (display != nullptr && display->focusPtr == dying) display->focusPtr = nullptr;
    return 0;  // every other handler still sees the event
}

}  // namespace

bool guard_display_focus(Tcl_Interp* interp) {
    static bool installed = false;
    if (installed) return true;
    const char* running = Tcl_GetVar(interp, "tk_patchLevel", TCL_GLOBAL_ONLY);
    if (running == nullptr || std::strcmp(running, TK_PATCH_LEVEL) != 0) {
        std::cerr << "Tk " << (running ? running : "?") << " is not the Tk " << TK_PATCH_LEVEL
                  << " this program was built with: its focus record is left unguarded" << std::endl;
        return false;
    }
    Tk_CreateGenericHandler(forget_dead_focus, nullptr);
    installed = true;
    return true;
}

}  // namespace tk
