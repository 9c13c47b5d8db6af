#pragma once
// The program's boxes and file dialogs: message boxes of our own (one window
// and one answer each, see MessageBox.h) and the toolkit's file dialogs. Each
// call is modal and runs the event loop until the operator answers. A box or
// dialog cut short by the application's end (end_all, or the main window
// closed while it was up), or asked for after it, answers as one closed by
// its close button: no, cancel, no path.
#include <vector>

#include "tk/Obj.h"
#include "widgets/Dialogs.h"
#include "widgets/MessageBox.h"

class TkDialogs : public Dialogs {
public:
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
    void end_all() override;
    bool file_dialog_open() const override;

private:
    std::string _box(const BoxOptions& options);
    std::string _file_dialog(const std::vector<tk::Obj>& argv);
    bool _ending = false;
};
