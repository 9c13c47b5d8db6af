#pragma once
// Whatever takes the grab (a box, a popup, a pad) gives back, when it goes,
// the grab and the focus it took over. Tk's own grab has no memory: a popup
// that opened over a waiting question and then closed would leave the
// question without its grab, and the main window open to clicks while the
// question still waits for its answer.
//
//   remember_grab_holder(popup);   // just before popup takes the grab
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
// Main thread only.
#include "tk/Widget.h"

// Remembers, for `taker`, who holds the grab now (and how: local or global)
// and where the focus is. Call it before every grab the taker takes over from
// someone; a second call for the same taker keeps the first record.
void remember_grab_holder(const tk::Widget& taker);

// Gives the grab and the focus back, as remembered for `taker`, if taker is
// the one holding the grab (or nobody is). Call it before destroying taker;
// afterwards taker has nothing left to give back. Does nothing for a window
// that remembered nothing.
void give_grab_back(const tk::Widget& taker);
