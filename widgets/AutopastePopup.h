#pragma once
// The dialog in which the operator chooses how auto-paste types the peak
// torque: mode 1 the value alone, mode 2 the value followed by Enter. Unlike
// the other popups, open() waits until the window is gone.
#include <optional>

#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"

class AutopastePopup : public CustomPopup {
public:
    explicit AutopastePopup(int x = 20, int y = 20) : CustomPopup(x, y) {}

    // Shows the dialog and runs the event loop until it is closed: the chosen
    // mode after OK, no value when the window was closed any other way.
    // Uses the shared styles "White.TFrame" and "White.TRadiobutton".
    std::optional<int> open();
    void confirm();
    void close() { _close(); }

    tk::IntVar _selected_option;
    std::optional<int> result;
    tk::Widget container;
    tk::Widget radio1;
    tk::Widget radio2;
    tk::Widget lbl_explanation;
    tk::Widget btn_ok;

private:
    tk::Command _confirm_cmd;
};
