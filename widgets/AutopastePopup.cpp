/*
 * Builds the auto-paste dialog and blocks in a nested event loop until its window is gone. The two
 * radio buttons share _selected_option, so Tk writes the choice into that variable. OK runs
 * confirm() from inside the wait; it stores the choice in result and closes the window, which lets
 * open() go on and return result.
 */
#include "widgets/AutopastePopup.h"

#include "tk/Functions.h"
#include "widgets/Styles.h"

namespace {

const char* const EXPLANATION =
    "Autopaste automatically types the peak torque value into your active\n"
    "window using simulated keystrokes. This feature is useful for quickly\n"
    "transferring data to spreadsheets or other programs.";

}  // namespace

std::optional<int> AutopastePopup::open() {
    define_shared_styles();
    _open();
    tk::wm({"title", popup, "Autopaste mode"});
    popup.configure({"-background", "white"});
    container = tk::Widget::create(popup, "ttk::frame", {"-style", "White.TFrame"});
    container.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", 10, "-pady", 10});
    radio1 = tk::Widget::create(container, "ttk::radiobutton",
                                {"-text", "Autopaste torque value", "-variable", _selected_option, "-value", 1,
                                 "-style", "White.TRadiobutton"});
    radio1.grid({"-column", 0, "-row", 0, "-sticky", "W", "-padx", 5, "-pady", 5});
    radio2 = tk::Widget::create(container, "ttk::radiobutton",
                                {"-text", "Autopaste torque value + Enter key", "-variable", _selected_option,
                                 "-value", 2, "-style", "White.TRadiobutton"});
    radio2.grid({"-column", 0, "-row", 1, "-sticky", "W", "-padx", 5, "-pady", 5});
    // Both buttons watch this variable, so writing 1 selects the first one and replaces a choice
    // left from an earlier opening.
    _selected_option.set(1);
    lbl_explanation = tk::Widget::create(container, "ttk::label",
                                         {"-text", EXPLANATION, "-font", "Calibri 10", "-background", "white",
                                          "-foreground", "black", "-justify", "left", "-wraplength", 400});
    // The pair pads unevenly: 15 above the text and 5 below.
    lbl_explanation.grid({"-column", 0, "-row", 2, "-sticky", "W", "-padx", 5, "-pady", tk::Obj{15, 5}});
    // The lambda keeps this, so the dialog object must stay alive while the button can fire.
    _confirm_cmd = tk::Command([this] { confirm(); });
    btn_ok = tk::Widget::create(container, "ttk::button", {"-text", "OK", "-command", _confirm_cmd});
    btn_ok.grid({"-column", 0, "-row", 3, "-sticky", "E", "-padx", 5, "-pady", tk::Obj{10, 5}});
    tk::wait_window(popup);
    return result;
}

void AutopastePopup::confirm() {
    // Reads the Tcl variable, giving 1 or 2, the -value of the chosen button.
    result = _selected_option.get();
    _close();
}
