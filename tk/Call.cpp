/*
 * Evaluates ready-made words as one Tcl command and turns a Tcl error into a C++ exception; the
 * other overloads and converters go through the span version.
 */
#include "tk/Call.h"

#include <tcl.h>

#include "tk/Error.h"
#include "tk/Interp.h"

namespace tk {

Obj call(std::span<const Obj> argv) {
    Tcl_Interp* interp = Interp::raw();
    if (argv.empty()) throw Error("empty command");
    // Up to 16 words need no heap allocation.
    Tcl_Obj* small[16];
    std::vector<Tcl_Obj*> big;
    Tcl_Obj** objv = small;
    if (argv.size() > 16) {
        big.resize(argv.size());
        objv = big.data();
    }
    // These are bare pointers; argv keeps the objects alive during the call.
    for (std::size_t i = 0; i < argv.size(); ++i) objv[i] = argv[i].get();
    int rc = Tcl_EvalObjv(interp, static_cast<int>(argv.size()), objv, TCL_EVAL_GLOBAL);
    // Take the result before the reset below, which clears it from the interpreter.
    Obj result = Obj::borrow(Tcl_GetObjResult(interp));
    Tcl_ResetResult(interp);
    if (rc == TCL_ERROR) throw Error(result.str());
    return result;
}

Obj call(std::initializer_list<Obj> argv) { return call(std::span<const Obj>(argv.begin(), argv.size())); }

std::string call_str(std::initializer_list<Obj> argv) { return call(argv).str(); }

int call_int(std::initializer_list<Obj> argv) { return call(argv).to_int(); }

std::vector<Obj> concat(std::vector<Obj> head, std::span<const Obj> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace tk
