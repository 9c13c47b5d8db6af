#pragma once
// Every message box and file dialog the program opens goes through this one
// interface, so that tests can script the operator's answers and never block
// on a real box. TkDialogs is the program's implementation; RecordingDialogs
// is the test double.
#include <string>
#include <vector>

enum MsgIcon_e : int {
    MSG_INFO = 0,
    MSG_WARNING = 1,
    MSG_ERROR = 2,
};

enum Answer_e : int {
    ANSWER_NO = 0,
    ANSWER_YES = 1,
    ANSWER_CANCEL = 2,
};

// One file type of a file dialog: the label shown and its pattern (".LMX").
struct FileType {
    std::string label;
    std::string pattern;
};

struct FileDialogOptions {
    std::string title;
    std::string parent;  // Tk path of the owning window; empty: the toolkit's default
    std::vector<FileType> filetypes;
    std::string defaultextension;
    std::string initialdir;
    std::string initialfile;
    bool confirmoverwrite = true;  // save dialogs only
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A box with one OK button. An empty title or parent is left to the toolkit.
    virtual void show_message(MsgIcon_e icon, const std::string& title, const std::string& message,
                              const std::string& parent = "") = 0;
    // A question box: ANSWER_YES or ANSWER_NO (closing the box counts as no).
    virtual Answer_e ask_yes_no(const std::string& title, const std::string& message,
                                const std::string& parent = "") = 0;
    // A question box with Cancel; closing the box counts as cancel.
    virtual Answer_e ask_yes_no_cancel(const std::string& title, const std::string& message,
                                       const std::string& parent = "") = 0;
    // The chosen path, or empty when the dialog was cancelled.
    virtual std::string ask_save_filename(const FileDialogOptions& opts) = 0;
    virtual std::string ask_open_filename(const FileDialogOptions& opts) = 0;
    virtual std::string ask_directory(const std::string& title, const std::string& parent = "",
                                      const std::string& initialdir = "") = 0;

    // The application is ending: boxes still up answer as closed by their
    // close button (the caller then does nothing), and later ones answer so
    // at once without showing.
    virtual void end_all() {}
    // True while a file dialog waits for the operator. The toolkit's file
    // dialogs share one window and one answer, so no second one may open
    // over it: one asked for meanwhile counts as cancelled.
    virtual bool file_dialog_open() const { return false; }

    void show_info(const std::string& title, const std::string& message, const std::string& parent = "") {
        show_message(MSG_INFO, title, message, parent);
    }
    void show_warning(const std::string& title, const std::string& message, const std::string& parent = "") {
        show_message(MSG_WARNING, title, message, parent);
    }
    void show_error(const std::string& title, const std::string& message, const std::string& parent = "") {
        show_message(MSG_ERROR, title, message, parent);
    }
};
