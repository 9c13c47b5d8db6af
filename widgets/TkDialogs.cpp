#include "widgets/TkDialogs.h"

#include <vector>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Obj.h"

namespace {

// The operator's answer. Closing the main window while a box or dialog is up
// destroys the application under it; the toolkit's dialog then fails on its
// way out, and no box can be shown any more: either way that is a box closed
// without an answer (empty), as the window manager's close button gives.
std::string answer(const std::vector<tk::Obj>& argv) {
    if (tk::main_window_count() == 0) return "";
    try {
        return tk::call(argv).str();
    } catch (const tk::Error&) {
        if (tk::main_window_count() == 0) return "";
        throw;
    }
}

void add(std::vector<tk::Obj>& argv, const char* option, const std::string& value) {
    if (value.empty()) return;  // the toolkit's default
    argv.emplace_back(option);
    argv.emplace_back(value);
}

std::string box(const char* type, const char* icon, const std::string& title, const std::string& message,
                const std::string& parent) {
    std::vector<tk::Obj> argv{"tk_messageBox", "-type", type, "-icon", icon, "-message", message};
    add(argv, "-title", title);
    add(argv, "-parent", parent);
    return answer(argv);
}

std::vector<tk::Obj> file_args(const char* command, const FileDialogOptions& opts) {
    std::vector<tk::Obj> argv{command};
    add(argv, "-title", opts.title);
    add(argv, "-parent", opts.parent);
    add(argv, "-defaultextension", opts.defaultextension);
    add(argv, "-initialdir", opts.initialdir);
    add(argv, "-initialfile", opts.initialfile);
    if (!opts.filetypes.empty()) {
        std::vector<tk::Obj> types;
        for (const auto& t : opts.filetypes) types.push_back(tk::Obj{t.label, t.pattern});
        argv.emplace_back("-filetypes");
        argv.emplace_back(types);
    }
    return argv;
}

}  // namespace

void TkDialogs::show_message(MsgIcon_e icon, const std::string& title, const std::string& message,
                             const std::string& parent) {
    const char* name = icon == MSG_ERROR ? "error" : icon == MSG_WARNING ? "warning" : "info";
    box("ok", name, title, message, parent);
}

Answer_e TkDialogs::ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) {
    return box("yesno", "question", title, message, parent) == "yes" ? ANSWER_YES : ANSWER_NO;
}

Answer_e TkDialogs::ask_yes_no_cancel(const std::string& title, const std::string& message,
                                      const std::string& parent) {
    std::string a = box("yesnocancel", "question", title, message, parent);
    if (a == "yes") return ANSWER_YES;
    if (a == "no") return ANSWER_NO;
    return ANSWER_CANCEL;
}

std::string TkDialogs::ask_save_filename(const FileDialogOptions& opts) {
    auto argv = file_args("tk_getSaveFile", opts);
    argv.emplace_back("-confirmoverwrite");
    argv.emplace_back(opts.confirmoverwrite ? 1 : 0);
    return answer(argv);
}

std::string TkDialogs::ask_open_filename(const FileDialogOptions& opts) {
    return answer(file_args("tk_getOpenFile", opts));
}

std::string TkDialogs::ask_directory(const std::string& title, const std::string& parent,
                                     const std::string& initialdir) {
    std::vector<tk::Obj> argv{"tk_chooseDirectory"};
    add(argv, "-title", title);
    add(argv, "-parent", parent);
    add(argv, "-initialdir", initialdir);
    return answer(argv);
}
