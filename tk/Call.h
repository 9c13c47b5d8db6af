#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "tk/Obj.h"

namespace tk {

// Runs one Tcl command given as an argument vector (Tcl_EvalObjv, global
// level) and returns its result. TCL_ERROR throws tk::Error with the
// interpreter's message. Every word stays one word: no substitution happens.
Obj call(std::initializer_list<Obj> argv);
Obj call(std::span<const Obj> argv);
inline Obj call(const std::vector<Obj>& argv) { return call(std::span<const Obj>(argv)); }

// The same, the result as UTF-8 text / as an integer.
std::string call_str(std::initializer_list<Obj> argv);
int call_int(std::initializer_list<Obj> argv);

// Appends one vector to another: build a base vector once and add options.
std::vector<Obj> concat(std::vector<Obj> head, std::span<const Obj> tail);

}  // namespace tk
