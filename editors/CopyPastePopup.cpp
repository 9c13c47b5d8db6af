/*
 * Shows a small form with two radio buttons and carries out the copy the user picks. The
 * constructor fills the target list, builds the widgets and centres the window. From then on the
 * two buttons drive it: Cancel closes, while OK reads the form, asks for confirmation, hands the
 * copy to the editor and closes only after success.
 */
#include "editors/CopyPastePopup.h"

#include "editors/GuiPrgs.h"
#include "tk/Call.h"
#include "tk/Functions.h"

CopyPastePopup::CopyPastePopup(GuiPrgs& prgs, Dialogs& dialogs, int current_program)
    : current_program(current_program), _prgs(prgs), _dialogs(dialogs) {
    // Programs count from 1 and the source is left out, so four blocks with source 2 give the list
    // 1, 3, 4.
    for (int i = 1; i <= static_cast<int>(prgs.data_blocks.size()); ++i)
        if (i != current_program) target_programs.push_back(std::to_string(i));

    const tk::Widget& root = prgs.root;
    _open();
    tk::wm({"title", popup, "Copy-Paste Program"});
    tk::wm({"resizable", popup, 0, 0});

    const std::string n = std::to_string(current_program);
    main_frame = tk::Widget::create(popup, "ttk::frame", {"-padding", 10});
    tk::call({"pack", main_frame, "-fill", "both", "-expand", 1});
    option1_frame = tk::Widget::create(main_frame, "ttk::frame");
    tk::call({"pack", option1_frame, "-fill", "x", "-pady", 10});
    radio1 = tk::Widget::create(option1_frame, "ttk::radiobutton",
                                {"-text", "Copy Program " + n + " to Program", "-variable", copy_mode, "-value", 1,
                                 "-style", "White.TRadiobutton"});
    tk::call({"pack", radio1, "-side", "left"});
    target_cbox = tk::Widget::create(option1_frame, "ttk::combobox",
                                     {"-textvariable", target_program_var, "-values", tk::Obj(target_programs),
                                      "-state", "readonly", "-width", 10});
    tk::call({"pack", target_cbox, "-side", "left", "-padx", 10});
    option2_frame = tk::Widget::create(main_frame, "ttk::frame");
    tk::call({"pack", option2_frame, "-fill", "x", "-pady", 10});
    radio2 = tk::Widget::create(option2_frame, "ttk::radiobutton",
                                {"-text", "Copy Program " + n + " to all programs", "-variable", copy_mode, "-value",
                                 2, "-style", "White.TRadiobutton"});
    tk::call({"pack", radio2, "-anchor", "w"});
    button_frame = tk::Widget::create(main_frame, "frame", {"-background", "white"});
    tk::call({"pack", button_frame, "-side", "bottom", "-fill", "x", "-pady", tk::Obj{20, 0}});
    // Both commands are members, so they are still there for the buttons after the constructor has
    // returned.
    _cancel_cmd = tk::Command([this] { on_cancel(); });
    _ok_cmd = tk::Command([this] { on_ok(); });
    btn_cancel = tk::Widget::create(button_frame, "ttk::button", {"-text", "Cancel", "-command", _cancel_cmd});
    tk::call({"pack", btn_cancel, "-side", "right", "-padx", tk::Obj{5, 0}, "-anchor", "center"});
    btn_ok = tk::Widget::create(button_frame, "ttk::button", {"-text", "OK", "-command", _ok_cmd});
    tk::call({"pack", btn_ok, "-side", "right", "-padx", tk::Obj{5, 5}, "-anchor", "center"});
    // The box is read-only, so a first choice is set here; on_ok can then parse a number even if
    // the user never opens the list.
    if (!target_programs.empty()) target_cbox.call({"set", target_programs.front()});

    // Measured once its content is laid out: an empty toplevel would put its
    // top-left corner, not its centre, over the editor's centre.
    tk::update_idletasks();
    const int pw = tk::winfo_int("width", root), ph = tk::winfo_int("height", root);
    const int px = tk::winfo_int("rootx", root), py = tk::winfo_int("rooty", root);
    // The requested size is what the content needs, which is known even before the window has been
    // drawn at that size.
    const int cw = tk::winfo_int("reqwidth", popup), ch = tk::winfo_int("reqheight", popup);
    // Halves downwards for negative values too, where plain division would round towards zero: 5
    // gives 2 and -3 gives -2. The difference is negative when the popup is larger than the
    // editor's parent.
    auto floor_half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    tk::wm({"geometry", popup,
            "+" + std::to_string(px + floor_half(pw - cw)) + "+" + std::to_string(py + floor_half(ph - ch))});
}

void CopyPastePopup::on_cancel() { _close(); }

// In mode 2 the target stays 0, as no single program is meant. A refused confirmation or a failed
// copy returns early and leaves the popup open, so the user can change the choice or cancel.
void CopyPastePopup::on_ok() {
    const int mode = copy_mode.get();
    const std::string source = std::to_string(current_program);
    int target = 0;
    std::string question;
    if (mode == 1) {
        target = std::stoi(target_program_var.get());
        question = "All parameter values of Program " + std::to_string(target) +
                   " will be replaced with those of Program " + source + ". Continue?";
    } else {
        question = "All parameter values of all programs (1-" + std::to_string(_prgs.data_blocks.size()) +
                   ") will be replaced with those of Program " + source + ". Continue?";
    }
    if (_dialogs.ask_yes_no("Confirm Copy", question, popup.path()) != ANSWER_YES) return;
    try {
        _prgs._execute_program_copy(current_program, mode, target);
    } catch (const std::exception& e) {
        // The text promises that nothing was copied, so _execute_program_copy has to throw before
        // it changes any block.
        _dialogs.show_error("Copy-Paste Program", std::string("Nothing was copied.\n") + e.what(), popup.path());
        return;
    }
    _dialogs.show_info("Success", "Program parameters have been copied.", popup.path());
    // Closing comes last because the message boxes above name this popup as their parent.
    _close();
}
