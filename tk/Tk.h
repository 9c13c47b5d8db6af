#pragma once
// Our thin C++ layer over the Tcl/Tk 8.6 C API. How to use it in a minute:
//
//   tk::Interp::create(argv[0]);             // once, main thread, needs a display
//   tk::StringVar text("hello");             // variables own a global Tcl variable
//   auto lbl = tk::Widget::create(tk::Widget::root(), "ttk::label", {"-textvariable", text});
//   lbl.grid({"-row", 0, "-column", 0});
//   tk::Command quit([] { tk::call({"destroy", "."}); });     // C++ as a Tcl command
//   auto btn = tk::Widget::create(tk::Widget::root(), "ttk::button", {"-text", "Quit", "-command", quit});
//   tk::Command click = tk::bind(lbl, "<Button>", [](const tk::Event& e) { ... e.x, e.button ... });
//   tk::Timer t = tk::after(10, [] { ... });  // cancelled when t dies
//   tk::main_loop();
//
// Rules it keeps for you:
// - Every call is an argument vector (tk::call({...})): each element is one
//   word, so text from the operator or the unit never runs as a script.
// - TCL_ERROR becomes tk::Error; a C++ exception escaping a callback becomes
//   a Tcl error, and from the event loop one line on standard error
//   (tk::Interp::report_error; tests can swap the sink). Never a dialog.
// - Handles that hold callbacks (Command, bind's result, Timer, Var traces)
//   remove them when they die: keep them as members of their owner.
// - Widget and the free functions do not own windows: Tk does.
// - Text is UTF-8; unit text is Latin-1: Obj::latin1, Obj::to_latin1,
//   StringVar::set_latin1/get_latin1, latin1_to_utf8/utf8_to_latin1.
// - Main thread only.

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Command.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Interp.h"
#include "tk/Obj.h"
#include "tk/Photo.h"
#include "tk/Text.h"
#include "tk/Timer.h"
#include "tk/Var.h"
#include "tk/Widget.h"
