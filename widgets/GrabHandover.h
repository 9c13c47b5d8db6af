#pragma once
// Whatever takes the grab (a box, a popup, a pad) gives back, when it goes,
// the grab and the focus it took over. Tk's own grab has no memory: a popup
// that opened over a waiting question and then closed would leave the
// question without its grab, and the main window open to clicks while the
// question still waits for its answer.
//
//   remember_grab_holder(popup, tk::Widget::root());  // before popup is shown and takes the grab
//   tk::grab_set(popup);
//   ...
//   give_grab_back(popup);         // the usual way out: focus and grab go back...
//   popup.destroy();               // ...to whoever had them when popup took over
//
// A taker destroyed without give_grab_back (from elsewhere, by a parent) gives
// them back as its window goes; by then the toolkit has let go of the
// keyboard, so the window below gets the focus as its own, which it takes
// when the window manager hands it the keyboard. Takers may go in any order: one that goes
// while another took over from it hands what it took over to that one, which
// gives it back in its turn. Only a taker that holds the grab (or leaves it to
// nobody) gives it back: a grab someone else took meanwhile is theirs.
//
// Under a window manager the taker holding the grab must also be the top of
// the program's windows, whatever the operator clicks: a window manager
// raises the window it is clicked on, and a box hidden under a pad or a file
// dialog that takes no input while the box holds the grab looks like a hung
// program. Only a transient stays above its master, so each taker is made
// transient for the window below it (the taker or the toolkit's file or
// folder dialog holding the grab when it came), else for the window it opens
// over; when a taker goes, those transient for it become transient for its
// own master (the toolkit would drop their hint, and they would sink under
// the next window clicked). The toolkit withdraws its dialogs when they end,
// and a transient is withdrawn with its master: a taker above a dialog
// withdrawn on its own stands above the dialog's master from then on, and
// never leaves the screen. A transient follows its master when the main
// window is iconified: a taker that comes meanwhile, or that was up, shows
// with it when it is back. Main thread only.
#include "tk/Widget.h"

// Remembers, for `taker` (a toplevel), who holds the grab now (and how: local
// or global) and where the focus is, and makes taker transient for the
// toplevel of the taker or toolkit dialog holding the grab (not a menu, which
// the window manager does not stack), else for `over`'s toplevel (the main
// window, a box's parent); not for a window withdrawn for good, under which
// it would never show. Call it once the toplevel exists and before it
// is shown, so that the window manager knows its master when it maps it, and
// before every grab the taker takes over from someone; a second call for the
// same taker keeps the first record.
void remember_grab_holder(const tk::Widget& taker, const tk::Widget& over);

// The toolkit's ::tk::PlaceWindow shows a window whatever its master: call this
// after it, so that a taker whose master is off the screen (the main window
// iconified) waits for it, as any transient does. Shown alone, the window
// manager would not stack it as the transient of a master it does not manage.
void keep_with_master(const tk::Widget& taker);

// Gives the grab and the focus back, as remembered for `taker`, if taker is
// the one holding the grab (or nobody is). Call it before destroying taker;
// afterwards taker has nothing left to give back. Does nothing for a window
// that remembered nothing.
void give_grab_back(const tk::Widget& taker);
