#include "tk/Interp.h"

#include <tcl.h>
#include <tk.h>

#include <iostream>
#include <memory>

#include "tk/DisplayFocus.h"
#include "tk/Error.h"

namespace tk {

namespace {
std::unique_ptr<Interp> g_interp;
Interp::ErrorSink g_sink;

// interp bgerror handler: called with the message and the options dict.
int bgerror_proc(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    try {
        Interp::report_error(objc > 1 ? Tcl_GetString(objv[1]) : "unknown error");
    } catch (...) {  // nothing may unwind through Tcl's C frames
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

[[noreturn]] void fail(Tcl_Interp* interp, const char* step) {
    std::string msg = std::string(step) + ": " + Tcl_GetStringResult(interp);
    Tcl_DeleteInterp(interp);
    throw Error(msg);
}

int eval_words(Tcl_Interp* interp, std::initializer_list<const char*> words) {
    Tcl_Obj* objv[8] = {};
    int n = 0;
    for (const char* w : words) {
        objv[n] = Tcl_NewStringObj(w, -1);
        Tcl_IncrRefCount(objv[n]);
        ++n;
    }
    int rc = Tcl_EvalObjv(interp, n, objv, TCL_EVAL_GLOBAL);
    for (int i = 0; i < n; ++i) Tcl_DecrRefCount(objv[i]);
    return rc;
}
}  // namespace

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

Interp& Interp::create(const char* argv0) {
    if (g_interp) return *g_interp;
    // Without this Tcl takes iso8859-1 as the system encoding and cannot
    // find its own library.
    Tcl_FindExecutable(argv0);
    Tcl_Interp* interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK) fail(interp, "Tcl_Init");
    // Tk names the application (WM_CLASS) after argv0.
    if (argv0) Tcl_SetVar2(interp, "argv0", nullptr, argv0, TCL_GLOBAL_ONLY);
    if (Tk_Init(interp) != TCL_OK) fail(interp, "Tk_Init");
    guard_display_focus(interp);
    if (eval_words(interp, {"encoding", "system", "utf-8"}) != TCL_OK) fail(interp, "encoding");
    // Tk's default handler opens a dialog, which would hang a headless run.
    Tcl_CreateObjCommand(interp, "marvane_bgerror", bgerror_proc, nullptr, nullptr);
    if (eval_words(interp, {"interp", "bgerror", "", "marvane_bgerror"}) != TCL_OK)
        fail(interp, "bgerror");
    g_interp.reset(new Interp(interp));
    return *g_interp;
}

bool Interp::exists() { return static_cast<bool>(g_interp); }

Interp& Interp::get() {
    if (!g_interp) throw Error("Tcl/Tk interpreter not created");
    return *g_interp;
}

Tcl_Interp* Interp::raw() { return get()._interp; }

void Interp::set_error_sink(ErrorSink sink) { g_sink = std::move(sink); }

void Interp::report_error(const std::string& message) {
    std::string line = one_line(message);
    if (g_sink) {
        try {
            g_sink(line);
            return;
        } catch (...) {  // a failing sink still leaves the line on standard error
        }
    }
    std::cerr << "Error in callback: " << line << std::endl;
}

void Interp::destroy() {
    if (!g_interp) return;
    Tcl_Interp* interp = g_interp->_interp;
    g_interp.reset();
    Tcl_DeleteInterp(interp);
}

}  // namespace tk
