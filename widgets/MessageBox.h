#pragma once
// A message box of our own: each box has a window and an answer of its own.
// The toolkit's tk_messageBox keeps one window per parent and one answer
// variable for all boxes, so a box opened while another waits (from the
// processing pass, the close box...) would take the first one down and hand
// it its own answer. Ours stack instead: a later box stands above the one
// that waits, takes the grab, and gives it back when answered; the first
// stays up until the operator answers it. Under a window manager the box
// holding the grab stays the top of the program's windows, whatever is
// clicked (see GrabHandover.h).
//
//   const std::string a = ask_box({.title = "Download", .message = "Save the ones on the PC first?",
//                                  .icon = BOX_QUESTION, .buttons = {"yes", "no", "cancel"},
//                                  .parent = "."});
//   // "yes", "no" or "cancel"; the close button and Escape give the last button
//
// Like the toolkit's box, its buttons are children named after their answer
// (".marvane_box3.yes"), the first is the default, Return presses the one
// with the focus, and its title stands in the window manager's title bar.
// Main thread only.
#include <string>
#include <vector>

enum BoxIcon_e : int {
    BOX_INFO = 0,
    BOX_WARNING = 1,
    BOX_ERROR = 2,
    BOX_QUESTION = 3,
};

struct BoxOptions {
    std::string title;                 // empty: a blank title, as the toolkit's box
    std::string message;
    BoxIcon_e icon = BOX_INFO;
    std::vector<std::string> buttons;  // answers, left to right: "ok", "yes", "no", "cancel"
    std::string parent;                // Tk path the box stands over; empty: the root window
};

// Shows the box and runs the event loop until it is answered. The answer is
// the name of the button pressed; closing the box, Escape, or the box being
// taken down (its window destroyed, the application ended, end_boxes) give
// the last button, which is always the one that does nothing ("ok", "no",
// "cancel"). Asked with no main window left, it answers so at once.
std::string ask_box(const BoxOptions& options);

// The application is ending: every box still up answers as if closed, as its
// caller sees once the event loop comes back to it.
void end_boxes();

// How many of our boxes are up right now (the outermost counts too).
int open_box_count();
