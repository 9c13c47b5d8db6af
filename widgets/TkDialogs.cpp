#include "widgets/TkDialogs.h"

#include <vector>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Obj.h"
#include "widgets/MessageBox.h"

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

// The toolkit's file dialogs share one window and one answer variable: one
// opened over another would take it over and hand it its own path.
int file_dialogs_up = 0;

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
    const BoxIcon_e shown = icon == MSG_ERROR ? BOX_ERROR : icon == MSG_WARNING ? BOX_WARNING : BOX_INFO;
    _box({.title = title, .message = message, .icon = shown, .buttons = {"ok"}, .parent = parent});
}

Answer_e TkDialogs::ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) {
    const std::string a =
        _box({.title = title, .message = message, .icon = BOX_QUESTION, .buttons = {"yes", "no"}, .parent = parent});
    return a == "yes" ? ANSWER_YES : ANSWER_NO;
}

Answer_e TkDialogs::ask_yes_no_cancel(const std::string& title, const std::string& message,
                                      const std::string& parent) {
    const std::string a = _box(
        {.title = title, .message = message, .icon = BOX_QUESTION, .buttons = {"yes", "no", "cancel"}, .parent = parent});
    if (a == "yes") return ANSWER_YES;
    if (a == "no") return ANSWER_NO;
    return ANSWER_CANCEL;
}

std::string TkDialogs::ask_save_filename(const FileDialogOptions& opts) {
    auto argv = file_args("tk_getSaveFile", opts);
    argv.emplace_back("-confirmoverwrite");
    argv.emplace_back(opts.confirmoverwrite ? 1 : 0);
    return _file_dialog(argv);
}

std::string TkDialogs::ask_open_filename(const FileDialogOptions& opts) {
    return _file_dialog(file_args("tk_getOpenFile", opts));
}

std::string TkDialogs::ask_directory(const std::string& title, const std::string& parent,
                                     const std::string& initialdir) {
    std::vector<tk::Obj> argv{"tk_chooseDirectory"};
    add(argv, "-title", title);
    add(argv, "-parent", parent);
    add(argv, "-initialdir", initialdir);
    return _file_dialog(argv);
}

void TkDialogs::end_all() {
    _ending = true;
    end_boxes();
}

bool TkDialogs::file_dialog_open() const { return file_dialogs_up > 0; }

std::string TkDialogs::_file_dialog(const std::vector<tk::Obj>& argv) {
    if (_ending || file_dialogs_up > 0) return "";  // counts as cancelled
    ++file_dialogs_up;
    struct Down {
        ~Down() { --file_dialogs_up; }
    } down;
    return answer(argv);
}

std::string TkDialogs::_box(const BoxOptions& options) {
    if (_ending) return options.buttons.back();
    return ask_box(options);
}
