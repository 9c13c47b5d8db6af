#pragma once
#include <functional>
#include <string>

struct Tcl_Interp;

namespace tk {

// The one Tcl/Tk interpreter of the process. It belongs to the main thread:
// no other thread may call anything in tk/.
class Interp {
public:
    // Tcl_FindExecutable, Tcl_CreateInterp, Tcl_Init, Tk_Init, system
    // encoding utf-8, our background-error handler. Throws tk::Error (for
    // example without a display). A second call returns the same interpreter.
    static Interp& create(const char* argv0 = nullptr);
    static bool exists();
    static Interp& get();        // throws tk::Error before create()
    static Tcl_Interp* raw();    // get().interp()

    Tcl_Interp* interp() const { return _interp; }

    // Errors of callbacks that ran from the event loop (bindings, after
    // timers, widget -command) land here as one line. The default sink
    // writes "Error in callback: <message>" to standard error.
    using ErrorSink = std::function<void(const std::string& line)>;
    static void set_error_sink(ErrorSink sink);  // empty = default
    static void report_error(const std::string& message);

    // Deletes the interpreter (tests and orderly shut-down only).
    static void destroy();

    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

private:
    explicit Interp(Tcl_Interp* interp) : _interp(interp) {}
    Tcl_Interp* _interp;
};

// The message as one line: line breaks and tabs become blanks.
std::string one_line(std::string text);

}  // namespace tk
