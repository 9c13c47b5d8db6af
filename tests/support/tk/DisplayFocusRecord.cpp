#include "tests/support/tk/DisplayFocusRecord.h"

#include <tcl.h>
#include <tk.h>

extern "C" {
#include <tkInt.h>
}

namespace tk::test {
namespace {

// Tk hands generic handlers the DestroyNotify it makes for a window it is
// destroying, in the order the handlers were installed, while the window is
// still whole.
int note_named_at_death(ClientData data, XEvent* event) {
    if (event->type != DestroyNotify) return 0;
    auto* dying = reinterpret_cast<TkWindow*>(Tk_IdToWindow(event->xany.display, event->xdestroywindow.window));
    if (dying == nullptr || !(dying->flags & TK_ALREADY_DEAD) || dying->dispPtr == nullptr) return 0;
    if (dying->dispPtr->focusPtr == dying)
        static_cast<std::vector<std::string>*>(data)->push_back(dying->pathName ? dying->pathName : "?");
    return 0;
}

}  // namespace

FocusRecordWatch::FocusRecordWatch() { Tk_CreateGenericHandler(note_named_at_death, &_gone); }

FocusRecordWatch::~FocusRecordWatch() { Tk_DeleteGenericHandler(note_named_at_death, &_gone); }

}  // namespace tk::test
