/*
 * Ties a C++ handle to a global Tcl variable. The value lives in the interpreter; State holds only
 * the name, the callbacks and some flags. Writes from C++ and from widgets both reach trace_proc,
 * which runs the callbacks. Tcl keeps a raw State pointer for this, and it survives moving a Var
 * because the State stays where it is on the heap.
 */
#include "tk/Var.h"

#include <tcl.h>

#include <exception>
#include <vector>

#include "tk/Error.h"
#include "tk/Interp.h"

namespace tk {

struct Var::State {
    std::string name;
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
    bool traced = false;
    bool dying = false;
    bool* died = nullptr;  // set while the write callbacks run
};

namespace {
unsigned long g_next_id = 0;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

char* trace_proc(ClientData cd, Tcl_Interp* interp, const char*, const char*, int flags);

void add_trace(Var::State* s) {
    if (s->traced || !Interp::exists()) return;
    Tcl_TraceVar2(Interp::raw(), s->name.c_str(), nullptr, kTraceFlags, trace_proc, s);
    s->traced = true;
}

char* trace_proc(ClientData cd, Tcl_Interp*, const char*, const char*, int flags) {
    auto* s = static_cast<Var::State*>(cd);
    if (flags & TCL_TRACE_UNSETS) {
        // Unset traces are gone once they fire; someone unset our variable.
        s->traced = false;
        // Re-arms the trace so that a later write, which recreates the variable, still runs the
        // callbacks. add_trace would return early had traced not just been cleared.
        if (!s->dying && !(flags & TCL_INTERP_DESTROYED)) add_trace(s);
        return nullptr;
    }
    // Copy: a callback may add or clear callbacks, or destroy the variable
    // with its owner, after which no further callback of it may run.
    auto callbacks = s->callbacks;
    // Lives on this stack frame, so the loop can read it even after a callback has freed s; ~Var
    // sets it through s->died.
    bool died = false;
    bool* outer = s->died;
    s->died = &died;
    for (const auto& cb : callbacks) {
        if (died) return nullptr;
        try {
            (*cb)();
        } catch (const std::exception& e) {
            Interp::report_error(e.what());
        } catch (...) {
            Interp::report_error("unknown C++ exception");
        }
    }
    if (!died) s->died = outer;
    return nullptr;
}
}  // namespace

Var::Var(const Obj& initial) : _s(std::make_unique<State>()) {
    _s->name = "marvane_v" + std::to_string(++g_next_id);
    set_obj(initial);
}

Var::Var(Var&&) noexcept = default;

Var& Var::operator=(Var&& o) noexcept {
    if (this != &o) {
        // Takes the old state, whose variable is unset when this block ends and _s already holds
        // the new one.
        Var dead(std::move(*this));
        _s = std::move(o._s);
    }
    return *this;
}

Var::~Var() {
    if (!_s) return;
    if (_s->died) *_s->died = true;
    if (!Interp::exists()) return;
    _s->dying = true;
    // Flags, procedure and pointer must match those in add_trace, or Tcl finds no trace to remove.
    if (_s->traced)
        Tcl_UntraceVar2(Interp::raw(), _s->name.c_str(), nullptr, kTraceFlags, trace_proc, _s.get());
    Tcl_UnsetVar2(Interp::raw(), _s->name.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

const std::string& Var::name() const { return _s->name; }

Obj Var::get_obj() const {
    Tcl_Obj* v = Tcl_GetVar2Ex(Interp::raw(), _s->name.c_str(), nullptr, TCL_GLOBAL_ONLY);
    return Obj::borrow(v);
}

void Var::set_obj(const Obj& v) {
    Tcl_Interp* interp = Interp::raw();
    if (!Tcl_SetVar2Ex(interp, _s->name.c_str(), nullptr, v.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
        std::string msg = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
        throw Error(msg);
    }
}

void Var::on_write(std::function<void()> cb) {
    _s->callbacks.push_back(std::make_shared<std::function<void()>>(std::move(cb)));
    add_trace(_s.get());
}

// The Tcl trace stays armed over an empty list, and a round already running finishes its own copy.
void Var::clear_traces() { _s->callbacks.clear(); }

int IntVar::get_or(int fallback) const {
    int v = 0;
    Obj o = get_obj();
    if (Tcl_GetIntFromObj(nullptr, o.get(), &v) != TCL_OK) return fallback;
    return v;
}

}  // namespace tk
