#pragma once
// Keeps the toolkit's display-wide focus record from naming a destroyed
// window. Interp::create installs it; nothing else needs to call it.
//
//   tk::guard_display_focus(interp);   // once, right after Tk_Init
//
// Why: besides each application's focus, Tk 8.6 keeps one focus record per
// display (the window key presses are read for, and the one `focus -force`
// takes the focus from). Without a window manager the X focus follows the
// pointer, and Tk takes the focus "implicitly" as the pointer enters one of
// its toplevels and drops it as the pointer leaves, but the display's record
// keeps naming the window it had. While a grab holds elsewhere, the window the
// pointer enters next is shut out and renews nothing. When the window the
// record names is then destroyed (a popup or box that closes), the toolkit
// clears the record only if it also was the application's focus, which it no
// longer is: the window is freed and the record names freed memory. The next
// `focus -force` (a combobox's list as it drops down) reads through it and
// the process dies; every key press reads it too.
//
// The guard watches the destruction of every window and, when the display's
// record names the window going, clears it, as the toolkit does itself for a
// window that had no focus record of its own. It reads the toolkit's private
// display structure, so it is only installed when the running Tk is the one
// whose headers it was built with; otherwise it reports that on standard
// error and stays out.
struct Tcl_Interp;

namespace tk {

// True when installed (once per process; later calls do nothing more).
bool guard_display_focus(Tcl_Interp* interp);

}  // namespace tk
