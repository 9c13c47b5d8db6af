#pragma once
// The modal dialog of the program editor's copy button: copies the shown
// program onto one other program or onto all others, after a confirmation.
#include <string>
#include <vector>

#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"
#include "widgets/Dialogs.h"

class GuiPrgs;

class CopyPastePopup : public CustomPopup {
public:
    // Opens at once, centred over the editor's parent; the grab makes it modal.
    CopyPastePopup(GuiPrgs& prgs, Dialogs& dialogs, int current_program);

    int current_program;            // the source: the program the form shows
    tk::IntVar copy_mode{1};        // 1: onto the target, 2: onto all others
    tk::StringVar target_program_var;
    std::vector<std::string> target_programs;
    tk::Widget main_frame, option1_frame, radio1, target_cbox, option2_frame, radio2, button_frame, btn_cancel,
        btn_ok;

    void on_cancel();
    void on_ok();

private:
    GuiPrgs& _prgs;
    Dialogs& _dialogs;
    tk::Command _cancel_cmd, _ok_cmd;
};
