#include "tk/Command.h"

#include <tcl.h>

#include <exception>
#include <string>
#include <vector>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Interp.h"

namespace tk {

struct Command::Holder {
    std::shared_ptr<Command::Fn> fn;
    Tcl_Command token = nullptr;
    Command* owner = nullptr;

    // Tcl deleted the command (reset(), rename, interpreter deletion).
    static void deleted(ClientData cd) {
        auto* h = static_cast<Holder*>(cd);
        if (h->owner) h->owner->_detach();  // the handle forgets it, runs nothing
        delete h;
    }
};

namespace {
unsigned long g_next_id = 0;

// Commands dropped while a script ran, deleted once the event is handled.
std::vector<std::string> g_doomed;
bool g_flush_pending = false;

void flush_doomed(ClientData) {
    g_flush_pending = false;
    std::vector<std::string> names;
    names.swap(g_doomed);
    if (!Interp::exists()) return;
    for (const std::string& name : names) Tcl_DeleteCommand(Interp::raw(), name.c_str());
}

int command_proc(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Keep the callable alive even if the call deletes its own command.
    std::shared_ptr<Command::Fn> fn = static_cast<Command::Holder*>(cd)->fn;
    if (!fn) {  // dropped by its handle; deleted at idle time
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    try {
        std::vector<Obj> args;
        args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
        for (int i = 1; i < objc; ++i) args.push_back(Obj::borrow(objv[i]));
        Obj result = (*fn)(Command::Args(args));
        Tcl_SetObjResult(interp, result.get());
        return TCL_OK;
    } catch (const Break&) {
        Tcl_ResetResult(interp);
        return TCL_BREAK;
    } catch (const std::exception& e) {
        Tcl_SetObjResult(interp, Obj(std::string(e.what())).get());
    } catch (...) {
        Tcl_SetObjResult(interp, Obj("unknown C++ exception").get());
    }
    return TCL_ERROR;
}
}  // namespace

void Command::_create(Fn fn) {
    Tcl_Interp* interp = Interp::raw();
    _name = "marvane_cb" + std::to_string(++g_next_id);
    _holder = new Holder{std::make_shared<Fn>(std::move(fn)), nullptr, this};
    _holder->token = Tcl_CreateObjCommand(interp, _name.c_str(), command_proc, _holder, &Holder::deleted);
}

Command::Command(Command&& o) noexcept
    : _name(std::move(o._name)), _holder(o._holder), _cleanup(std::move(o._cleanup)) {
    o._holder = nullptr;
    o._name.clear();
    if (_holder) _holder->owner = this;
}

Command& Command::operator=(Command&& o) noexcept {
    if (this != &o) {
        reset();
        _name = std::move(o._name);
        _holder = o._holder;
        _cleanup = std::move(o._cleanup);
        o._holder = nullptr;
        o._name.clear();
        if (_holder) _holder->owner = this;
    }
    return *this;
}

Command::~Command() { reset(); }

bool Command::alive() const { return _holder != nullptr; }

void Command::on_reset(std::function<void()> cleanup) { _cleanup.push_back(std::move(cleanup)); }

void Command::_detach() {
    _holder = nullptr;
    _name.clear();
    _cleanup.clear();
}

void Command::reset() {
    Holder* h = _holder;
    if (!h) return;
    h->owner = nullptr;  // delete_proc must not call back into us
    auto cleanup = std::move(_cleanup);
    std::string name = std::move(_name);
    _detach();
    if (!Interp::exists()) return;  // the interpreter took its commands with it
    for (const auto& fn : cleanup) {
        try {
            fn();
        } catch (...) {  // reset() runs in destructors: nothing may escape
        }
    }
    Tcl_Interp* interp = Interp::raw();
    if (!Tcl_InterpActive(interp)) {
        Tcl_DeleteCommandFromToken(interp, h->token);
        return;
    }
    // Inside a callback, Tk may still hold a script that names this command
    // (another binding of the event being handled, of the same owner). It
    // stays defined, doing nothing, until the event loop is idle again.
    h->fn.reset();
    try {
        g_doomed.push_back(std::move(name));
        if (!g_flush_pending) {
            Tcl_DoWhenIdle(flush_doomed, nullptr);
            g_flush_pending = true;
        }
    } catch (...) {  // no memory: delete at once after all
        Tcl_DeleteCommandFromToken(interp, h->token);
    }
}

}  // namespace tk

