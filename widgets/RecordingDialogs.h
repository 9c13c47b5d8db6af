#pragma once
// Test double of Dialogs: records every box and dialog that was asked for and
// hands out scripted answers in order. Unscripted questions get the answer
// of a closed box (no / cancel), unscripted file dialogs count as cancelled.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "widgets/Dialogs.h"

enum DialogKind_e : int {
    DLG_MESSAGE = 0,
    DLG_YES_NO = 1,
    DLG_YES_NO_CANCEL = 2,
    DLG_SAVE_FILE = 3,
    DLG_OPEN_FILE = 4,
    DLG_DIRECTORY = 5,
};

struct DialogCall {
    DialogKind_e kind = DLG_MESSAGE;
    MsgIcon_e icon = MSG_INFO;  // message boxes only
    std::string title;
    std::string message;
    std::string parent;
    FileDialogOptions file;  // file dialogs only (directory: title, parent, initialdir)
};

class RecordingDialogs : public Dialogs {
public:
    std::vector<DialogCall> calls;
    std::deque<Answer_e> answers;  // for ask_yes_no and ask_yes_no_cancel
    std::deque<std::string> paths; // for the three file dialogs
    // Runs while the "box" is up, after the call was recorded: a test can act
    // as the operator would meanwhile (close a window, pump events...).
    std::function<void(const DialogCall&)> on_call;
    bool ended = false;  // end_all was called; answers go on as scripted
    bool file_dialog_up = false;  // what file_dialog_open says

    void show_message(MsgIcon_e icon, const std::string& title, const std::string& message,
                      const std::string& parent = "") override;
    Answer_e ask_yes_no(const std::string& title, const std::string& message,
                        const std::string& parent = "") override;
    Answer_e ask_yes_no_cancel(const std::string& title, const std::string& message,
                               const std::string& parent = "") override;
    std::string ask_save_filename(const FileDialogOptions& opts) override;
    std::string ask_open_filename(const FileDialogOptions& opts) override;
    std::string ask_directory(const std::string& title, const std::string& parent = "",
                              const std::string& initialdir = "") override;

    void end_all() override { ended = true; }
    bool file_dialog_open() const override { return file_dialog_up; }

    // Calls of one kind, in order.
    std::vector<DialogCall> of_kind(DialogKind_e kind) const;

private:
    void _record(DialogCall call);
    Answer_e _next_answer(Answer_e when_none);
    std::string _next_path();
};
