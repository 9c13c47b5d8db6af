#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/tmp/TestDir.h"
#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Timer.h"
#include "widgets/RecordingDialogs.h"
#include "widgets/TkDialogs.h"

namespace {

// Acts as the operator on the toolkit's box once it is up.
class Operator {
public:
    Operator(std::string window, std::function<void(const tk::Widget&)> act)
        : _window(std::move(window)), _act(std::move(act)) {
        _poll = tk::after(5, [this] { _step(); });
    }

private:
    void _step() {
        tk::Widget w(_window);
        if (w.exists() && tk::winfo_int("viewable", w) == 1)
            _act(w);
        else
            _poll = tk::after(5, [this] { _step(); });
    }
    std::string _window;
    std::function<void(const tk::Widget&)> _act;
    tk::Timer _poll;
};

TEST(TkDialogsTest, MessageBoxesPassTheirTextsAndMapTheAnswer) {
    TkDialogs dialogs;
    struct Case {
        const char* name;
        std::function<Answer_e()> ask;
        const char* button;  // empty: the box is closed
        Answer_e answer;
    };
    const std::vector<Case> cases = {
        {"yes/no yes", [&] { return dialogs.ask_yes_no("Confirm Copy", "Continue?"); }, "yes", ANSWER_YES},
        {"yes/no no", [&] { return dialogs.ask_yes_no("Confirm Copy", "Continue?"); }, "no", ANSWER_NO},
        {"yes/no closed", [&] { return dialogs.ask_yes_no("Confirm Copy", "Continue?"); }, "", ANSWER_NO},
        {"yes/no/cancel no", [&] { return dialogs.ask_yes_no_cancel("Download", "Save first?"); }, "no", ANSWER_NO},
        {"yes/no/cancel cancel", [&] { return dialogs.ask_yes_no_cancel("Download", "Save first?"); }, "cancel",
         ANSWER_CANCEL},
        {"yes/no/cancel closed", [&] { return dialogs.ask_yes_no_cancel("Download", "Save first?"); }, "",
         ANSWER_CANCEL},
        {"error box",
         [&] {
             dialogs.show_error("Error", "Failed to connect to 127.0.0.1!");
             return ANSWER_YES;
         },
         "ok", ANSWER_YES},
    };
    for (const auto& c : cases) {
        std::string title, message;
        Operator op(".__tk__messagebox", [&](const tk::Widget& w) {
            title = tk::wm({"title", w}).str();
            message = tk::Widget(w.path() + ".msg").cget_str("-text");
            if (*c.button)
                tk::Widget(w.path() + "." + c.button).call({"invoke"});
            else
                w.destroy();
        });
        EXPECT_EQ(c.ask(), c.answer) << c.name;
        EXPECT_FALSE(title.empty()) << c.name;
        EXPECT_FALSE(message.empty()) << c.name;
    }
}

TEST(TkDialogsTest, FileDialogsTakeTheirOptions) {
    TkDialogs dialogs;
    FileDialogOptions opts;
    opts.title = "Export to file";
    opts.filetypes = {{"Marvane", ".LMX"}};
    opts.defaultextension = ".LMX";
    opts.initialdir = test_dir().string();

    std::string title;
    Operator typed(".__tk_filedialog", [&](const tk::Widget& w) {
        title = tk::wm({"title", w}).str();
        tk::Widget entry(w.path() + ".contents.f2.ent");
        entry.call({"delete", 0, "end"});
        entry.call({"insert", 0, "marvane_widgets_dialog_test"});
        tk::Widget(w.path() + ".contents.f2.ok").call({"invoke"});
    });
    std::string path = dialogs.ask_save_filename(opts);
    EXPECT_EQ(title, "Export to file");
    EXPECT_EQ(std::filesystem::path(path).filename(), "marvane_widgets_dialog_test.LMX") << "default extension";

    Operator cancel(".__tk_choosedir", [](const tk::Widget& w) {
        tk::Widget(w.path() + ".contents.f2.cancel").call({"invoke"});
    });
    EXPECT_EQ(dialogs.ask_directory("Set auto-save path"), "");
}

TEST(RecordingDialogsTest, RecordsCallsAndHandsOutScriptedAnswers) {
    RecordingDialogs d;
    d.answers = {ANSWER_YES, ANSWER_CANCEL};
    const std::string picked = (test_dir() / "a.LMX").string();
    d.paths = {picked};
    int hooks = 0;
    d.on_call = [&](const DialogCall&) { ++hooks; };

    EXPECT_EQ(d.ask_yes_no("Connected", "Download?"), ANSWER_YES);
    EXPECT_EQ(d.ask_yes_no_cancel("Download", "Save?", ".w1"), ANSWER_CANCEL);
    EXPECT_EQ(d.ask_yes_no("Q", "again?"), ANSWER_NO) << "unscripted: the box was closed";
    EXPECT_EQ(d.ask_yes_no_cancel("Q", "again?"), ANSWER_CANCEL);
    FileDialogOptions opts;
    opts.title = "Import from file";
    EXPECT_EQ(d.ask_open_filename(opts), picked);
    EXPECT_EQ(d.ask_save_filename(opts), "") << "unscripted: cancelled";
    EXPECT_EQ(d.ask_directory("Set auto-save path"), "");
    d.show_info("Info", "Download completed!");

    ASSERT_EQ(d.calls.size(), 8u);
    EXPECT_EQ(hooks, 8);
    EXPECT_EQ(d.calls[1].kind, DLG_YES_NO_CANCEL);
    EXPECT_EQ(d.calls[1].parent, ".w1");
    EXPECT_EQ(d.calls[4].file.title, "Import from file");
    EXPECT_EQ(d.calls[6].title, "Set auto-save path");
    auto infos = d.of_kind(DLG_MESSAGE);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].icon, MSG_INFO);
    EXPECT_EQ(infos[0].message, "Download completed!");
}

}  // namespace
