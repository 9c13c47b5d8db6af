/*
 * Drives Tk message boxes and file dialogs with no human present. A dialog call blocks in its own
 * event loop until it is answered, so a test first sets up an Operator for the box's title and
 * then asks; the Operator's callback runs inside that loop, reads the box and presses, closes or
 * destroys it. Timers place further calls inside a waiting box's loop, which is how nesting,
 * shutdown and a second file dialog are reached. The last test needs no window: it checks that
 * RecordingDialogs notes its calls and answers from a script.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tmp/TestDir.h"
#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Timer.h"
#include "widgets/RecordingDialogs.h"
#include "widgets/MessageBox.h"
#include "widgets/TkDialogs.h"

namespace {

using wtest::Operator;

FileDialogOptions titled(const std::string& title) {
    FileDialogOptions opts;
    opts.title = title;
    return opts;
}

// Expects the button to be a direct child of the box, so the path is the box's own plus, say,
// ".yes". invoke runs its command with no pointer or focus involved.
void press(const tk::Widget& box, const std::string& button) { tk::Widget(box.path() + "." + button).call({"invoke"}); }

// Closing and Escape count as No where the box has no Cancel, and as Cancel where it has one.
// Destroying the window is tried on the yes/no box and counts as No.
TEST(TkDialogsTest, MessageBoxesPassTheirTextsAndMapTheAnswer) {
    TkDialogs dialogs;
    enum class Act { Press, CloseBox, Escape, Destroy };
    struct Case {
        const char* name;
        std::function<Answer_e()> ask;
        Act act;
        const char* button;  // with Press
        Answer_e answer;
    };
    const auto yes_no = [&] { return dialogs.ask_yes_no("Confirm Copy", "Continue?"); };
    const auto yes_no_cancel = [&] { return dialogs.ask_yes_no_cancel("Download", "Save first?"); };
    const std::vector<Case> cases = {
        {"yes/no yes", yes_no, Act::Press, "yes", ANSWER_YES},
        {"yes/no no", yes_no, Act::Press, "no", ANSWER_NO},
        {"yes/no close box", yes_no, Act::CloseBox, "", ANSWER_NO},
        {"yes/no Escape", yes_no, Act::Escape, "", ANSWER_NO},
        {"yes/no destroyed", yes_no, Act::Destroy, "", ANSWER_NO},
        {"yes/no/cancel yes", yes_no_cancel, Act::Press, "yes", ANSWER_YES},
        {"yes/no/cancel no", yes_no_cancel, Act::Press, "no", ANSWER_NO},
        {"yes/no/cancel cancel", yes_no_cancel, Act::Press, "cancel", ANSWER_CANCEL},
        {"yes/no/cancel close box", yes_no_cancel, Act::CloseBox, "", ANSWER_CANCEL},
        {"yes/no/cancel Escape", yes_no_cancel, Act::Escape, "", ANSWER_CANCEL},
        {"error box",
         [&] {
             // show_error gives no answer; the fixed ANSWER_YES lets it share the table, where the
             // message, grab and gone checks are what test it.
             dialogs.show_error("Error", "Failed to connect to 127.0.0.1!");
             return ANSWER_YES;
         },
         Act::Press, "ok", ANSWER_YES},
    };
    // The key is the part of a row's name before its first space: "yes/no/cancel Escape" gives
    // "yes/no/cancel" and so the title "Download". A new row whose name starts with something not
    // listed here makes at() throw.
    const std::map<std::string, std::string> titles = {
        {"yes/no", "Confirm Copy"}, {"yes/no/cancel", "Download"}, {"error", "Error"}};
    for (const auto& c : cases) {
        const std::string kind = std::string(c.name).substr(0, std::string(c.name).find(' '));
        std::string message, grab;
        Operator op(titles.at(kind), [&](const tk::Widget& w) {
            // Message and grab are read before the act, since the act takes the box away.
            message = tk::Widget(w.path() + ".msg").cget_str("-text");
            grab = tk::grab_current();
            switch (c.act) {
                case Act::Press: press(w, c.button); break;
                case Act::CloseBox: tk::test::request_close(w); break;
                case Act::Escape: {
                    // Key events go to the focus: the operator's keyboard is on the box.
                    const tk::Widget first(w.path() + ".yes");
                    tk::test::take_keyboard(first);
                    tk::event_generate(first, "<Key-Escape>");
                    break;
                }
                case Act::Destroy: w.destroy(); break;
            }
        });
        EXPECT_EQ(c.ask(), c.answer) << c.name;
        EXPECT_FALSE(message.empty()) << c.name;
        EXPECT_FALSE(grab.empty()) << c.name << ": the box holds the grab";
        EXPECT_FALSE(tk::test::shown_window(titles.at(kind))) << c.name << ": the box is gone";
    }
}

// The keyboard on a box, for an operator without a mouse: the focus starts on
// the first button, the one drawn as the default; Tab moves it on; Return
// presses the button that has it.
TEST(TkDialogsTest, ReturnPressesTheFocusedButtonAndTheFocusStartsOnTheFirst) {
    TkDialogs dialogs;
    const auto yes_no = [&] { return dialogs.ask_yes_no("Confirm Copy", "Continue?"); };
    const auto yes_no_cancel = [&] { return dialogs.ask_yes_no_cancel("Download", "Save first?"); };
    const struct Case {
        const char* name;
        const char* title;
        std::function<Answer_e()> ask;
        int tabs;
        Answer_e answer;
    } cases[] = {
        {"yes/no, Return", "Confirm Copy", yes_no, 0, ANSWER_YES},
        {"yes/no, Tab, Return", "Confirm Copy", yes_no, 1, ANSWER_NO},
        {"yes/no/cancel, Return", "Download", yes_no_cancel, 0, ANSWER_YES},
        {"yes/no/cancel, Tab, Tab, Return", "Download", yes_no_cancel, 2, ANSWER_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first_focus, default_button;
        Operator op(
            c.title,
            [&](const tk::Widget& w) {
                // The window manager hands the new box the keyboard, and Tk the
                // box's own focus within it.
                tk::test::pump_until([&] { return tk::call_str({"focus", "-lastfor", w}) != w.path(); });
                // focus -lastfor names the toplevel itself until a widget inside it has had the
                // focus, so a different answer means the box has placed its focus.
                first_focus = tk::call_str({"focus", "-lastfor", w});
                // Looks for the default button among the box's direct children. The class is
                // tested first because a label has no -default option to ask for. With no match,
                // default_button stays empty and the comparison with first_focus fails.
                for (const tk::Obj& child : tk::call({"winfo", "children", w}).to_list())
                    if (tk::winfo("class", tk::Widget(child.str())).str() == "TButton" &&
                        tk::Widget(child.str()).cget_str("-default") == "active")
                        default_button = child.str();
                tk::test::take_keyboard(tk::Widget(first_focus));
                for (int i = 0; i < c.tabs; ++i) {
                    // Each Tab waits until the focus has moved on. Without the wait, a second Tab
                    // could go to the button that had the focus before the first.
                    const std::string from = tk::call_str({"focus"});
                    tk::event_generate(tk::Widget(from), "<Key-Tab>");
                    tk::test::pump_until([&] { return tk::call_str({"focus"}) != from; });
                }
                tk::event_generate(tk::Widget(tk::call_str({"focus"})), "<Key-Return>");
            },
            std::chrono::seconds(5));
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_EQ(first_focus, default_button) << "the focus starts on the default button";
        EXPECT_TRUE(first_focus.ends_with(".yes")) << first_focus;
    }
}

// A box asked for while another waits (as the processing pass, the close box
// or a dialog's completion ask, from inside the waiting box's event loop)
// stands above it; each answers only for itself, and the one below stays up
// and takes the grab back.
TEST(TkDialogsTest, ABoxThatComesUpWhileAnotherWaitsNeverClosesOrAnswersIt) {
    TkDialogs dialogs;
    struct Case {
        const char* name;
        const char* inner_button;
        const char* outer_button;
        Answer_e outer_answer;
    };
    const std::vector<Case> cases = {
        {"close question No, then Cancel", "no", "cancel", ANSWER_CANCEL},
        {"close question Yes, then No", "yes", "no", ANSWER_NO},
        {"close question closed, then Yes", "", "yes", ANSWER_YES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Answer_e> inner;
        bool outer_up_meanwhile = false, outer_up_after = false;
        std::string grab_inner, grab_after;
        // Declared out here because the callback that sets the first one returns before its box
        // comes up, and the timer that sets the second returns before the outer box is answered.
        // Operators local to them would be gone by then.
        std::unique_ptr<Operator> on_inner, on_outer_again;
        tk::Timer later;
        // The first Operator sees the outer box, leaves it unanswered, sets the watch for the
        // inner one and starts a timer. The timer asks the inner question from the outer box's
        // loop and blocks there until on_inner answers. Only then is a second Operator set on the
        // outer title, so the outer box is answered last.
        Operator on_outer("Download", [&](const tk::Widget& outer) {
            const std::string outer_path = outer.path();
            on_inner = std::make_unique<Operator>("Autosave", [&, outer_path](const tk::Widget& box) {
                outer_up_meanwhile = tk::winfo_int("viewable", tk::Widget(outer_path)) == 1;
                // A match becomes the word "inner"; otherwise the holder's path is kept, so a
                // failed check prints who had the grab.
                grab_inner = tk::grab_current() == box.path() ? "inner" : tk::grab_current();
                if (*c.inner_button)
                    press(box, c.inner_button);
                else
                    tk::test::request_close(box);
            });
            // Asked from a timer inside the outer box's loop, as the pass asks.
            later = tk::after(0, [&, outer_path] {
                inner = dialogs.ask_yes_no("Autosave", "Close anyway?");
                // The outer box has to be looked at here, between the two answers; after its own
                // answer it is gone.
                outer_up_after = tk::winfo_int("viewable", tk::Widget(outer_path)) == 1;
                grab_after = tk::grab_current() == outer_path ? "outer" : tk::grab_current();
                on_outer_again = std::make_unique<Operator>("Download", [&](const tk::Widget& w) {
                    press(w, c.outer_button);
                });
            });
        });
        EXPECT_EQ(dialogs.ask_yes_no_cancel("Download", "Save first?"), c.outer_answer);
        EXPECT_EQ(inner, std::string(c.inner_button) == "yes" ? ANSWER_YES : ANSWER_NO);
        EXPECT_TRUE(outer_up_meanwhile) << "the box below stays up";
        EXPECT_EQ(grab_inner, "inner");
        EXPECT_TRUE(outer_up_after) << "and is still up once the one above was answered";
        EXPECT_EQ(grab_after, "outer") << "the grab goes back to it";
        EXPECT_EQ(open_box_count(), 0);
    }
}

// The application ends while boxes wait: each answers as closed, and later
// ones answer so without showing.
TEST(TkDialogsTest, EndAllAnswersEveryWaitingBoxAsClosedAndShowsNoMore) {
    TkDialogs dialogs;
    std::optional<Answer_e> inner;
    tk::Timer ask_inner, end;
    Operator on_outer("Download", [&](const tk::Widget&) {
        // Builds two nested waits: this timer runs in the outer box's loop and asks the inner
        // question, whose loop then runs the timer that calls end_all. The inner call returns
        // first, then the outer one. on_inner can be a local because ask_yes_no blocks in the same
        // scope.
        ask_inner = tk::after(0, [&] {
            Operator on_inner("Delete All Reports?", [&](const tk::Widget&) {
                end = tk::after(0, [&] { dialogs.end_all(); });
            });
            inner = dialogs.ask_yes_no("Delete All Reports?", "Are you sure?");
        });
    });
    EXPECT_EQ(dialogs.ask_yes_no_cancel("Download", "Save first?"), ANSWER_CANCEL);
    EXPECT_EQ(inner, ANSWER_NO);
    // Each later box or dialog, were it shown, is closed at once and counted.
    std::vector<std::string> later_shown;
    // A dialog shown after all would wait in its own loop for an answer; with these Operators the
    // test fails and does not hang. There is one for each title used in the five calls below.
    std::vector<std::unique_ptr<Operator>> watch;
    for (const char* title : {"Info", "Connected", "Export to file", "Import from file", "Set auto-save path"}) {
        watch.push_back(std::make_unique<Operator>(title, [&later_shown, title](const tk::Widget& w) {
            later_shown.push_back(title);
            tk::test::request_close(w);
        }));
    }
    dialogs.show_info("Info", "Download completed!");
    EXPECT_EQ(dialogs.ask_yes_no("Connected", "Download?"), ANSWER_NO);
    EXPECT_EQ(dialogs.ask_save_filename(titled("Export to file")), "");
    EXPECT_EQ(dialogs.ask_open_filename(titled("Import from file")), "");
    EXPECT_EQ(dialogs.ask_directory("Set auto-save path"), "");
    // A window put up late gets the chance to appear and be counted before the check.
    tk::test::pump();
    EXPECT_EQ(later_shown, std::vector<std::string>{});
    EXPECT_EQ(open_box_count(), 0);
}

// The toolkit's file dialogs share one window and one answer: while one is
// up, another counts as cancelled and leaves the first its own answer.
TEST(TkDialogsTest, AFileDialogAskedWhileOneIsUpIsCancelledAndTheFirstKeepsItsAnswer) {
    TkDialogs dialogs;
    EXPECT_FALSE(dialogs.file_dialog_open());
    std::optional<std::string> second;
    bool open_meanwhile = false;
    tk::Timer ask_second;
    Operator typed("Save last report", [&](const tk::Widget& w) {
        open_meanwhile = dialogs.file_dialog_open();
        // The second request comes from inside the first dialog's loop and returns without a
        // dialog of its own, so the lines after it find the first one still up and type its
        // answer. path is copied because the timer runs after this callback has ended.
        ask_second = tk::after(0, [&, path = w.path()] {
            second = dialogs.ask_save_filename(titled("Export to file"));
            // .contents.f2.ent and .contents.f2.ok are widgets of the file dialog that Tk's
            // library scripts draw on X11. The tests depend on these names, so a native dialog or
            // another layout would break them.
            tk::Widget entry(path + ".contents.f2.ent");
            entry.call({"delete", 0, "end"});
            entry.call({"insert", 0, "marvane_report"});
            tk::Widget(path + ".contents.f2.ok").call({"invoke"});
        });
    });
    FileDialogOptions report = titled("Save last report");
    report.filetypes = {{"Excel", ".xlsx"}};
    report.defaultextension = ".xlsx";
    report.initialdir = std::filesystem::temp_directory_path().string();
    // The system's temporary directory may already hold a marvane_report.xlsx; with the overwrite
    // question on, that would raise a box nobody here answers.
    report.confirmoverwrite = false;
    const std::string first = dialogs.ask_save_filename(report);
    EXPECT_TRUE(open_meanwhile);
    EXPECT_EQ(second, "") << "the second dialog was not shown";
    EXPECT_EQ(std::filesystem::path(first).filename(), "marvane_report.xlsx");
    EXPECT_FALSE(dialogs.file_dialog_open());
}

TEST(TkDialogsTest, FileDialogsTakeTheirOptions) {
    TkDialogs dialogs;
    FileDialogOptions opts;
    opts.title = "Export to file";
    opts.filetypes = {{"Marvane", ".LMX"}};
    opts.defaultextension = ".LMX";
    opts.initialdir = test_dir().string();

    std::string title;
    Operator typed("Export to file", [&](const tk::Widget& w) {
        title = tk::wm({"title", w}).str();
        tk::Widget entry(w.path() + ".contents.f2.ent");
        entry.call({"delete", 0, "end"});
        entry.call({"insert", 0, "marvane_widgets_dialog_test"});
        tk::Widget(w.path() + ".contents.f2.ok").call({"invoke"});
    });
    std::string path = dialogs.ask_save_filename(opts);
    EXPECT_EQ(title, "Export to file");
    EXPECT_EQ(std::filesystem::path(path).filename(), "marvane_widgets_dialog_test.LMX") << "default extension";

    // The directory chooser has the same inner frames, so its cancel button is reached the same
    // way. Cancelling gives an empty string.
    Operator cancel("Set auto-save path", [](const tk::Widget& w) {
        tk::Widget(w.path() + ".contents.f2.cancel").call({"invoke"});
    });
    EXPECT_EQ(dialogs.ask_directory("Set auto-save path"), "");
}

TEST(RecordingDialogsTest, RecordsCallsAndHandsOutScriptedAnswers) {
    RecordingDialogs d;
    // Scripted values are handed out in order: the two answers go to the first two questions, the
    // one path to the first file request. Once they run out, a call ends as if the operator had
    // closed the box: No, Cancel or "".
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

    // Four questions, three path requests and one message make eight calls. Indexes follow the
    // call order from 0: 1 is the first yes/no/cancel question, 4 the open dialog, 6 the directory
    // request.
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
