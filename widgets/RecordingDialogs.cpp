/*
 * Stands in for real dialogs by logging each request and answering from queues. Every request goes
 * through _record, which appends to calls and runs on_call; questions then take the front of
 * answers, and file dialogs the front of paths. Both queues are shared across dialog kinds, so
 * scripts must follow the order in which the program asks.
 */
#include "widgets/RecordingDialogs.h"

#include <utility>

void RecordingDialogs::_record(DialogCall call) {
    calls.push_back(std::move(call));
    if (on_call) {
        // A copy: the hook may ask for another box, which grows `calls`.
        DialogCall last = calls.back();
        // Runs before the answer is taken, so the hook can still queue one; a dialog it opens
        // itself takes its answer ahead of the outer one.
        on_call(last);
    }
}

Answer_e RecordingDialogs::_next_answer(Answer_e when_none) {
    if (answers.empty()) return when_none;
    Answer_e a = answers.front();
    answers.pop_front();
    return a;
}

std::string RecordingDialogs::_next_path() {
    if (paths.empty()) return {};
    std::string p = std::move(paths.front());
    paths.pop_front();
    return p;
}

void RecordingDialogs::show_message(MsgIcon_e icon, const std::string& title, const std::string& message,
                                    const std::string& parent) {
    _record({DLG_MESSAGE, icon, title, message, parent, {}});
}

Answer_e RecordingDialogs::ask_yes_no(const std::string& title, const std::string& message,
                                      const std::string& parent) {
    _record({DLG_YES_NO, MSG_INFO, title, message, parent, {}});
    // A scripted ANSWER_CANCEL is used up here and comes back as ANSWER_NO, since this box has no
    // cancel choice.
    Answer_e a = _next_answer(ANSWER_NO);
    return a == ANSWER_YES ? ANSWER_YES : ANSWER_NO;
}

Answer_e RecordingDialogs::ask_yes_no_cancel(const std::string& title, const std::string& message,
                                             const std::string& parent) {
    _record({DLG_YES_NO_CANCEL, MSG_INFO, title, message, parent, {}});
    return _next_answer(ANSWER_CANCEL);
}

std::string RecordingDialogs::ask_save_filename(const FileDialogOptions& opts) {
    _record({DLG_SAVE_FILE, MSG_INFO, opts.title, {}, opts.parent, opts});
    return _next_path();
}

std::string RecordingDialogs::ask_open_filename(const FileDialogOptions& opts) {
    _record({DLG_OPEN_FILE, MSG_INFO, opts.title, {}, opts.parent, opts});
    return _next_path();
}

std::string RecordingDialogs::ask_directory(const std::string& title, const std::string& parent,
                                            const std::string& initialdir) {
    FileDialogOptions opts;
    opts.title = title;
    opts.parent = parent;
    opts.initialdir = initialdir;
    _record({DLG_DIRECTORY, MSG_INFO, title, {}, parent, opts});
    return _next_path();
}

// Returns copies, so the result stays valid while calls grows.
std::vector<DialogCall> RecordingDialogs::of_kind(DialogKind_e kind) const {
    std::vector<DialogCall> out;
    for (const auto& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}
