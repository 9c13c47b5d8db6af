#pragma once
#include <stdexcept>
#include <string>

namespace tk {

// A Tcl/Tk call that returned TCL_ERROR; what() is the interpreter's message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tk
