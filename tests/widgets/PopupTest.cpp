/*
 * Opens the popups and dialogs on a live display and checks which window holds the grab, which has
 * the keyboard and which window each one is transient for. The dialogs that wait for an answer run
 * the event loop meanwhile, so the tests act from inside it: an Operator is given the box with its
 * title, or a timer fires, and that callback must answer the box before the waiting call can
 * return. Operators keep what they see in locals, which are compared after the return. Grab, focus
 * and the last address are shared by the whole process, so the order of opening and closing
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/tmp/TestDir.h"
#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Error.h"
#include "tk/Timer.h"
#include "widgets/GuiPopup.h"
#include "widgets/TkDialogs.h"

namespace {

using wtest::Operator;

// Cuts the size off a Tk geometry: "200x100+300+400" gives "+300+400". The text must contain a
// plus sign, since substr throws when find comes back with npos.
std::string geometry_position(const tk::Widget& top) {
    std::string g = tk::wm({"geometry", top}).str();
    return g.substr(g.find('+'));
}

// A button of the main window that counts its clicks.
struct MainButton {
    // Declared before the binding, whose initialiser already needs the button to exist.
    tk::Widget button = tk::Widget::create(tk::Widget::root(), "ttk::button", {"-text", "main"});
    int clicks = 0;
    tk::Command binding = tk::bind(button, "<Button>", [this](const tk::Event&) { ++clicks; });
    MainButton() { button.grid({"-row", 5, "-column", 5}); }
    ~MainButton() { button.destroy(); }
    // The binding's callback holds this object's address, so a copy's clicks would be counted in
    // the object it was copied from.
    MainButton(const MainButton&) = delete;
    MainButton& operator=(const MainButton&) = delete;
};

TEST(CustomPopupTest, OpensModalAtItsPositionAndKeepsANewOne) {
    MainButton main;
    ASSERT_TRUE(wtest::wait_viewable(main.button));

    CustomPopup p;
    // Constructing the object makes no window; only _open does.
    EXPECT_FALSE(p.popup.valid());
    EXPECT_EQ(p._x, 20);
    p._open(300, 400);
    ASSERT_TRUE(wtest::wait_viewable(p.popup));
    EXPECT_EQ(geometry_position(p.popup), "+300+400");
    EXPECT_EQ(tk::grab_current(), p.popup.path());

    // The button is on the screen and would count this click if the popup were not holding the
    // grab.
    wtest::click(main.button);
    EXPECT_EQ(main.clicks, 0) << "the grab keeps input from the main window";

    wtest::close_box(p.popup);  // routed to _close
    EXPECT_FALSE(p.popup.exists());
    EXPECT_EQ(tk::grab_current(), "");
    wtest::click(main.button);
    EXPECT_EQ(main.clicks, 1);

    // The same object can be opened again after a close and then makes a new window. No position
    // is passed, so it must come from the 300, 400 kept in the object.
    p._open();
    ASSERT_TRUE(wtest::wait_viewable(p.popup));
    EXPECT_EQ(geometry_position(p.popup), "+300+400") << "a position given to _open holds for the next";
    p._close();
}

// Closing is not idempotent: each _close needs an _open before it, and a missing window is
// reported by an exception instead of being ignored.
TEST(CustomPopupTest, ClosingTwiceOrUnopenedFails) {
    CustomPopup never;
    EXPECT_THROW(never._close(), tk::Error);
    CustomPopup p;
    p._open();
    p._close();
    EXPECT_THROW(p._close(), tk::Error);
}

// While it lives, Tk's "image" command refuses everything, as the icon's
// reader does on a machine without the Img package.
class ImagesRefused {
public:
    // The real command has to move away first, because Tcl does not rename a command to a name
    // already in use.
    ImagesRefused() : _refuse([](tk::Command::Args) -> tk::Obj { throw tk::Error("no image reader"); }) {
        tk::call({"rename", "image", kHidden});
        tk::call({"rename", _refuse, "image"});
    }
    ~ImagesRefused() {
        // Undone in reverse: the refusing command gives up the name "image" before the real one
        // takes it back, and is under its own name again when the member is destroyed.
        tk::call({"rename", "image", _refuse});
        tk::call({"rename", kHidden, "image"});
    }

private:
    // Any name will do that no other command uses.
    static constexpr const char* kHidden = "marvane_test_hidden_image";
    tk::Command _refuse;
};

TEST(CustomPopupTest, IconNeedsNoPictureFolderAndItsFailureComesBeforeTheGrab) {
    auto empty = test_dir() / "nopictures";
    std::filesystem::create_directories(empty);
    {
        CustomPopup p;
        wtest::InDir in(empty);
        p._open();  // the built-in icon, or it throws
        ASSERT_TRUE(wtest::wait_viewable(p.popup));
        EXPECT_EQ(tk::grab_current(), p.popup.path());
        p._close();
    }
    CustomPopup p;
    {
        // The block ends the refusal before the checks and the close below, so only _open runs
        // without images.
        ImagesRefused refused;
        // A failed _open does not clean up after itself: the window stays without a grab, and the
        // caller still has to close it.
        EXPECT_THROW(p._open(), tk::Error);
    }
    EXPECT_TRUE(p.popup.exists()) << "the window was made and placed";
    EXPECT_EQ(tk::grab_current(), "");
    p._close();
}

// Refuses the first `refusals` grabs as X11 does for a window not yet viewable.
class RefusingPopup : public CustomPopup {
public:
    explicit RefusingPopup(int refusals) : _refusals(refusals) {}
    // Counts refused and granted attempts alike.
    int attempts = 0;

protected:
    void _grab_set() override {
        ++attempts;
        // With one refusal, the first attempt finds 1 and throws, and the second finds 0 and goes
        // on to the real grab. With 99, both attempts throw.
        if (_refusals-- > 0) throw tk::Error("grab failed: window not viewable");
        CustomPopup::_grab_set();
    }

private:
    int _refusals;
};

TEST(CustomPopupTest, RefusedGrabIsTakenOnceMappedOrReported) {
    struct Case {
        const char* name;
        int refusals;
        bool grabbed;
        const char* printed;
    };
    // The first refusal stays silent because another attempt follows at mapping. A refusal then is
    // printed with the popup's own words in front of the error text thrown by RefusingPopup.
    const std::vector<Case> cases = {
        {"refused while unmapped", 1, true, ""},
        {"refused for good", 99, false, "CustomPopup grab failed: grab failed: window not viewable\n"},
    };
    for (const auto& c : cases) {
        RefusingPopup p(c.refusals);
        // Capturing starts before _open so that output from the first attempt would show up too.
        testing::internal::CaptureStdout();
        p._open();
        // Both cases are refused at opening, so neither may hold the grab yet.
        EXPECT_EQ(tk::grab_current(), "") << c.name;
        ASSERT_TRUE(wtest::wait_viewable(p.popup)) << c.name;
        tk::test::pump_until([&] { return p.attempts == 2; });
        // One more round of events after the second attempt gives an unwanted third one the chance
        // to show in the count below.
        tk::test::pump();
        EXPECT_EQ(tk::grab_current() == p.popup.path(), c.grabbed) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(p.attempts, 2) << c.name << ": once at opening, once when mapped";
        p._close();
    }
}

TEST(CustomPopupTest, DestroyingTheObjectTakesItsWindow) {
    std::string path;
    {
        CustomPopup p;
        p._open();
        path = p.popup.path();
    }
    // The object is gone, so its saved path is wrapped in a new Widget to ask Tk about the window.
    EXPECT_FALSE(tk::Widget(path).exists());
    EXPECT_EQ(tk::grab_current(), "");
}

// A popup that opens over a waiting question (the download's progress over
// Reports > Delete) gives the question back its grab and the keyboard when it
// goes, however it goes: the main window stays closed to clicks until the
// question is answered.
TEST(CustomPopupTest, AQuestionWaitingBelowHoldsTheGrabAndFocusAgainHoweverThePopupGoes) {
    MainButton main;
    ASSERT_TRUE(wtest::wait_viewable(main.button));
    // In the last case the ConnectionPopup object outlives its window, so the hand-back cannot
    // depend on its close method or destructor having run first.
    const struct Case {
        const char* name;
        std::function<void(std::unique_ptr<ConnectionPopup>&)> go;
        bool keyboard_at_once;  // else the question's own focus, for when the window manager hands it back
    } cases[] = {
        {"its own close", [](auto& p) { p->_close(); }, true},
        {"its close button", [](auto& p) { wtest::close_box(p->popup); }, true},
        {"its object gone", [](auto& p) { p.reset(); }, true},
        {"its window destroyed from elsewhere", [](auto& p) { tk::call({"destroy", p->popup}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkDialogs dialogs;
        std::string box_yes, grab_popup, grab_after, focus_after;
        // Stays at -1 if the operator never got this far, which the expected 0 would otherwise
        // hide.
        int clicks_after = -1;
        Operator on_question("Delete All Reports?", [&](const tk::Widget& box) {
            box_yes = box.path() + ".yes";
            tk::test::take_keyboard(tk::Widget(box_yes));  // the keyboard is on the question
            // Opened while ask_yes_no is still waiting, so the popup takes the grab and the focus
            // from the question.
            auto popup = std::make_unique<ConnectionPopup>();
            popup->open();
            ASSERT_TRUE(wtest::wait_viewable(popup->popup));
            // Without this wait the popup could go before it ever had the keyboard, and the
            // question's focus would prove nothing.
            tk::test::pump_until([&] { return tk::call_str({"focus"}) == popup->entry_ip.path(); });
            // A readable word when the expected window holds the grab, otherwise the path of the
            // real holder, so that a failure names it.
            grab_popup = tk::grab_current() == popup->popup.path() ? "popup" : tk::grab_current();
            c.go(popup);
            tk::test::pump();
            grab_after = tk::grab_current() == box.path() ? "question" : tk::grab_current();
            // Plain focus tells where the keyboard is now; -lastfor tells which widget in the
            // question would get it once the question's window has the focus.
            focus_after = c.keyboard_at_once ? tk::call_str({"focus"}) : tk::call_str({"focus", "-lastfor", box});
            // The button is shared by the four cases, so its count starts again for each.
            main.clicks = 0;
            wtest::click(main.button);
            clicks_after = main.clicks;
            // Answering is what ends the wait in ask_yes_no, and it gives the ANSWER_NO expected
            // below.
            tk::Widget(box.path() + ".no").call({"invoke"});
        });
        EXPECT_EQ(dialogs.ask_yes_no("Delete All Reports?", "Are you sure?"), ANSWER_NO);
        EXPECT_EQ(grab_popup, "popup");
        EXPECT_EQ(grab_after, "question") << "the question holds the grab again";
        EXPECT_EQ(focus_after, box_yes) << "and the keyboard";
        EXPECT_EQ(clicks_after, 0) << "the main window stays closed to clicks";
        EXPECT_EQ(tk::grab_current(), "") << "nothing holds the grab once the question is answered";
    }
}

// Whatever goes first, the grab ends with the question that waited below
// every taker: two popups closed in the order they opened, and a popup that
// goes while a box stands above it.
TEST(CustomPopupTest, TakersGoingInAnyOrderLeaveTheGrabWithTheQuestionBelow) {
    TkDialogs dialogs;
    std::string question, first_gone, both_gone, under_info, info_gone, focus_info_gone;
    // Held outside the question's callback because this popup must still be open when the info box
    // comes up, after that callback has returned.
    std::shared_ptr<CustomPopup> below_info;
    tk::Timer ask_info;
    // Gives the name when the window holds the grab, else the path of the window that does.
    const auto holder = [&](const std::string& name, const tk::Widget& w) {
        return tk::grab_current() == w.path() ? name : tk::grab_current();
    };
    Operator on_question("Delete All Reports?", [&](const tk::Widget& box) {
        question = box.path();
        tk::test::take_keyboard(tk::Widget(box.path() + ".yes"));
        CustomPopup first;
        first._open();
        ASSERT_TRUE(wtest::wait_viewable(first.popup));
        ConnectionPopup second;
        second.open();
        ASSERT_TRUE(wtest::wait_viewable(second.popup));
        // The popup below goes first. The one above must keep the grab, and when it closes in turn
        // it must pass over the window already gone and reach the question.
        first._close();
        first_gone = holder("second", second.popup);
        second._close();
        both_gone = holder("question", box);

        below_info = std::make_shared<CustomPopup>();
        below_info->_open();
        ASSERT_TRUE(wtest::wait_viewable(below_info->popup));
        // Asked as the processing pass asks, from inside the question's loop.
        ask_info = tk::after(0, [&, box] {
            // This waits inside the timer, which itself runs inside the question's wait. The info
            // box is therefore answered first, and only then do the lines below read the grab and
            // answer the question.
            dialogs.show_info("Info", "Download completed!");
            info_gone = holder("question", box);
            focus_info_gone = tk::call_str({"focus"});
            tk::Widget(box.path() + ".no").call({"invoke"});
        });
    });
    Operator on_info("Info", [&](const tk::Widget& info) {
        // At this moment the order from the bottom is question, popup, info box, so the middle one
        // is taken out.
        below_info->_close();
        under_info = holder("info", info);
        tk::Widget(info.path() + ".ok").call({"invoke"});
    });
    EXPECT_EQ(dialogs.ask_yes_no("Delete All Reports?", "Are you sure?"), ANSWER_NO);
    EXPECT_EQ(first_gone, "second") << "the popup above keeps the grab";
    EXPECT_EQ(both_gone, "question");
    EXPECT_EQ(under_info, "info") << "the box above keeps the grab while the popup below it goes";
    EXPECT_EQ(info_gone, "question") << "and hands it to the question once answered";
    // The focus returns to the very button that had it, not just to the question's window.
    EXPECT_EQ(focus_info_gone, question + ".yes");
    EXPECT_EQ(tk::grab_current(), "");
}

// Under a window manager only a transient stays above the window it is
// transient for, whatever is clicked: each taker is transient for the one
// below it, and however a popup goes, the box above it becomes transient for
// the popup's own master (the toolkit drops the master of a window whose
// master is destroyed).
TEST(CustomPopupTest, EachTakerIsTransientForTheOneBelowAndForThatOnesMasterOnceItGoes) {
    // Given only a window, the Tk command returns the path of its master.
    const auto master_of = [](const tk::Widget& w) { return tk::wm({"transient", w}).str(); };
    // The same four ways out as in the grab test, here taken while a box stands above the popup.
    const struct Case {
        const char* name;
        std::function<void(std::unique_ptr<ConnectionPopup>&)> go;
    } cases[] = {
        {"its own close", [](auto& p) { p->_close(); }},
        {"its close button", [](auto& p) { wtest::close_box(p->popup); }},
        {"its object gone", [](auto& p) { p.reset(); }},
        {"its window destroyed from elsewhere", [](auto& p) { tk::call({"destroy", p->popup}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkDialogs dialogs;
        std::string question, question_over, popup_path, popup_over, info_over, info_over_after;
        // Owned by the test body so that the question's callback can open it and the info box's
        // callback can end it.
        std::unique_ptr<ConnectionPopup> popup;
        tk::Timer ask_info;
        Operator on_question("Delete All Reports?", [&](const tk::Widget& box) {
            question = box.path();
            question_over = master_of(box);
            // The chain builds up from the main window to the question, then this popup, then the
            // info box; taking the popup out must join the info box to the question.
            popup = std::make_unique<ConnectionPopup>();
            popup->open();
            ASSERT_TRUE(wtest::wait_viewable(popup->popup));
            popup_path = popup->popup.path();
            popup_over = master_of(popup->popup);
            // Asked as the processing pass asks, from inside the question's loop.
            ask_info = tk::after(0, [&, box] {
                dialogs.show_info("Info", "Download completed!");
                tk::Widget(box.path() + ".no").call({"invoke"});
            });
        });
        Operator on_info("Info", [&](const tk::Widget& info) {
            info_over = master_of(info);
            c.go(popup);
            // Lets handlers that are still queued after the window's end run before the master is
            // read again.
            tk::test::pump();
            info_over_after = master_of(info);
            tk::Widget(info.path() + ".ok").call({"invoke"});
        });
        EXPECT_EQ(dialogs.ask_yes_no("Delete All Reports?", "Are you sure?"), ANSWER_NO);
        EXPECT_EQ(question_over, ".") << "the question stands above its parent";
        EXPECT_EQ(popup_over, question) << "the popup stands above the question";
        EXPECT_EQ(info_over, popup_path) << "the box stands above the popup";
        EXPECT_EQ(info_over_after, question) << "and above the question once the popup has gone";
    }
}

// The toolkit's file dialog holding the grab is the window below for a box
// that comes over it (the close question, asked while the dialog waits). The
// toolkit withdraws its dialogs when they end instead of destroying them, and
// would withdraw the box along with it: the box holding the grab stands above
// the dialog's own master instead, and stays on the screen.
TEST(CustomPopupTest, ABoxOverAFileDialogStandsAboveItAndAboveItsMasterOnceItIsWithdrawn) {
    // The toolkit makes its dialog transient only for a parent on the screen.
    ASSERT_TRUE(wtest::wait_viewable(tk::Widget::root()));
    const auto master_of = [](const tk::Widget& w) { return tk::wm({"transient", w}).str(); };
    TkDialogs dialogs;
    std::string dialog, box_path, box_over, box_over_after, grab_after;
    // A value that winfo ismapped does not return, so a callback that never ran cannot pass for a
    // result.
    int box_mapped_after = -1;
    tk::Timer ask;
    Operator on_dialog("Export to file", [&](const tk::Widget& d) {
        // The path is stored because the timer below runs after this callback has returned, when
        // its parameter is no longer there.
        dialog = d.path();
        // Asked as the close request is, from inside the dialog's loop.
        ask = tk::after(0, [&] {
            // The parent given is the main window, yet the box must end up above the file dialog,
            // which holds the grab at this point.
            EXPECT_EQ(dialogs.ask_yes_no("Autosave", "Close anyway?", "."), ANSWER_NO);
            // Pressed only after the box has been answered. Cancelling ends the dialog's wait and
            // gives the empty file name expected below. The path follows the inner layout of the
            // toolkit's own dialog.
            tk::Widget(dialog + ".contents.f2.cancel").call({"invoke"});
        });
    });
    Operator on_box("Autosave", [&](const tk::Widget& box) {
        box_path = box.path();
        box_over = master_of(box);
        // Does by hand what the toolkit does when its dialog ends, but while the box is still
        // open, so that the change of master can be watched.
        tk::wm({"withdraw", dialog});
        box_over_after = master_of(box);
        box_mapped_after = tk::winfo_int("ismapped", box);
        grab_after = tk::grab_current();
        tk::Widget(box.path() + ".no").call({"invoke"});
    });
    FileDialogOptions options;
    options.title = "Export to file";
    options.parent = ".";
    EXPECT_EQ(dialogs.ask_save_filename(options), "");
    EXPECT_EQ(box_over, dialog) << "the box stands above the dialog";
    EXPECT_EQ(box_over_after, ".") << "and above the dialog's master once the dialog is withdrawn";
    EXPECT_EQ(box_mapped_after, 1) << "the box stays on the screen";
    EXPECT_EQ(grab_after, box_path) << "and holds the grab";
}

// A posted menu holding the grab is no window below: the window manager does
// not stack it, and it goes as soon as it is done with.
TEST(CustomPopupTest, ABoxOverAPostedMenuStandsAboveItsParent) {
    const tk::Widget menu = tk::Widget::create(tk::Widget::root(), "menu", {"-tearoff", 0});
    menu.call({"add", "command", "-label", "Export to file"});
    tk::call({"tk_popup", menu, 40, 40});
    // The test means something only once the menu really holds the grab, so the box is not asked
    // before that.
    ASSERT_TRUE(tk::test::pump_until([&] { return tk::grab_current() == menu.path(); }));
    TkDialogs dialogs;
    std::string box_over;
    Operator on_box("Autosave", [&](const tk::Widget& box) {
        box_over = tk::wm({"transient", box}).str();
        tk::Widget(box.path() + ".no").call({"invoke"});
    });
    EXPECT_EQ(dialogs.ask_yes_no("Autosave", "Close anyway?", "."), ANSWER_NO);
    EXPECT_EQ(box_over, ".");
    // Tk's own unpost routine ends the posting before the menu is destroyed.
    tk::call({"::tk::MenuUnpost", menu});
    menu.destroy();
}

class ConnectionPopupTest : public ::testing::Test {
protected:
    // The last address is static and outlives every dialog, so each test starts from a known one
    // whatever the tests before it submitted.
    void SetUp() override { ConnectionPopup::set_last_ip("127.0.0.1"); }
};

TEST_F(ConnectionPopupTest, OffersTheLastAddressSelectedWithFocus) {
    ConnectionPopup dlg(70, 80);
    dlg.open();
    ASSERT_TRUE(wtest::wait_viewable(dlg.popup));
    EXPECT_EQ(tk::wm({"title", dlg.popup}).str(), "Connect to:");
    EXPECT_EQ(geometry_position(dlg.popup), "+70+80");
    // The typed address is read through the variable tied to the entry.
    EXPECT_EQ(dlg._textvar_ip.get(), "127.0.0.1");
    EXPECT_EQ(dlg.entry_ip.call({"selection", "present"}).str(), "1");
    EXPECT_EQ(dlg.entry_ip.call({"index", "sel.first"}).to_int(), 0);
    // The address has nine characters, so a selection of the whole text runs from 0 to 9, the end
    // being the index just past the last character.
    EXPECT_EQ(dlg.entry_ip.call({"index", "sel.last"}).to_int(), 9);
    // Asking for the last focus within this window gives an answer even where no window manager
    // has handed it the keyboard.
    EXPECT_TRUE(tk::test::pump_until([&] { return tk::call_str({"focus", "-lastfor", dlg.popup}) == dlg.entry_ip.path(); }));
    tk::Widget label;
    // The dialog has no member for its label, so it is looked up by its ttk class among the
    // container's children.
    for (const auto& child : tk::call({"winfo", "children", dlg.container}).to_strings())
        if (tk::call_str({"winfo", "class", child}) == "TLabel") label = tk::Widget(child);
    ASSERT_TRUE(label.valid());
    struct Look {
        tk::Widget w;
        const char* option;
        const char* value;
    };
    for (const Look& l : {Look{label, "-text", "Ip Address: "}, Look{label, "-background", "slategray"},
                          Look{label, "-foreground", "white"}, Look{label, "-font", "Calibri 11"},
                          Look{label, "-anchor", "w"}, Look{dlg.entry_ip, "-font", "Calibri 11"},
                          Look{dlg.entry_ip, "-justify", "center"}, Look{dlg.btn_connect, "-text", "Connect"}})
        EXPECT_EQ(l.w.cget_str(l.option), l.value) << l.w.path() << " " << l.option;
    struct Cell {
        tk::Widget w;
        const char* column;
    };
    for (const Cell& c : {Cell{dlg.container, "0"}, Cell{label, "0"}, Cell{dlg.entry_ip, "1"},
                          Cell{dlg.btn_connect, "2"}}) {
        EXPECT_EQ(wtest::grid_info(c.w, "-column"), c.column) << c.w.path();
        EXPECT_EQ(wtest::grid_info(c.w, "-row"), "0") << c.w.path();
        EXPECT_EQ(wtest::grid_info(c.w, "-sticky"), "nesw") << c.w.path();
        EXPECT_EQ(wtest::grid_info(c.w, "-padx"), "2") << c.w.path();
    }
    EXPECT_EQ(tk::grab_current(), dlg.popup.path());
    dlg._close(false);
}

TEST_F(ConnectionPopupTest, ThreeWaysOutAndTheMemoryOfTheAddress) {
    enum Way { BUTTON, RETURN, CLOSE_BOX };
    struct Case {
        const char* name;
        Way way;
        bool with_callbacks;
        const char* typed;
        // A list instead of a single text, so that a callback run twice would be noticed as well
        // as one not run.
        std::vector<std::string> connects;
        int closes;
        const char* next_offer;
    };
    const std::vector<Case> cases = {
        {"button", BUTTON, true, "127.0.0.2", {"127.0.0.2"}, 0, "127.0.0.2"},
        {"return", RETURN, true, "127.0.0.3", {"127.0.0.3"}, 0, "127.0.0.3"},
        {"return with empty entry", RETURN, true, "", {""}, 0, ""},
        {"text as typed", BUTTON, true, " not an address ", {" not an address "}, 0, " not an address "},
        {"close box", CLOSE_BOX, true, "127.0.0.9", {}, 1, "127.0.0.1"},
        {"button without callbacks", BUTTON, false, "127.0.0.4", {}, 0, "127.0.0.4"},
        {"return without callbacks", RETURN, false, "127.0.0.5", {}, 0, "127.0.0.5"},
        {"close box without callbacks", CLOSE_BOX, false, "127.0.0.6", {}, 0, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // The cases share the static address too. Without this reset, the close box case would be
        // offered the text left by the case before it.
        ConnectionPopup::set_last_ip("127.0.0.1");
        std::vector<std::string> connects;
        int closes = 0;
        ConnectionPopup::ConnectCb on_connect;
        ConnectionPopup::CloseCb on_close;
        // Otherwise both callbacks stay empty functions, which the dialog must accept and not
        // call.
        if (c.with_callbacks) {
            on_connect = [&](const std::string& a) { connects.push_back(a); };
            on_close = [&] { ++closes; };
        }
        ConnectionPopup dlg(20, 20, on_connect, on_close);
        dlg.open();
        ASSERT_TRUE(wtest::wait_viewable(dlg.popup)) << c.name;
        dlg._textvar_ip.set(c.typed);
        switch (c.way) {
            case BUTTON: dlg.btn_connect.call({"invoke"}); break;
            case RETURN:
                // The window manager gives the new window the focus; Xvfb has none.
                tk::test::take_keyboard(dlg.entry_ip);
                tk::event_generate(dlg.entry_ip, "<Return>");
                break;
            case CLOSE_BOX: wtest::close_box(dlg.popup); break;
        }
        tk::test::pump();
        EXPECT_FALSE(dlg.popup.exists()) << c.name;
        EXPECT_EQ(tk::grab_current(), "") << c.name;
        EXPECT_EQ(connects, c.connects) << c.name;
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(ConnectionPopup::last_ip(), c.next_offer) << c.name;

        // A second object shows that the address is kept outside the dialog that submitted it.
        ConnectionPopup next;
        next.open();
        EXPECT_EQ(next._textvar_ip.get(), c.next_offer) << c.name;
        next._close(false);
    }
}

TEST_F(ConnectionPopupTest, FailingConnectCallbackLeavesTheDialogOpen) {
    tk::test::ErrorLines errors;
    ConnectionPopup dlg(20, 20, [](const std::string&) { throw std::runtime_error("queue full"); });
    dlg.open();
    // Fired from a timer so that the exception comes up inside the event loop, where it is
    // reported as an error line.
    tk::Timer t = tk::after(0, [&] { dlg.btn_connect.call({"invoke"}); });
    EXPECT_TRUE(tk::test::pump_until([&] { return !errors.lines().empty(); }));
    // A failing callback must not cost the operator the dialog, from which another attempt can be
    // made.
    EXPECT_TRUE(dlg.popup.exists());
    EXPECT_NE(errors.lines().at(0).find("queue full"), std::string::npos);
    dlg._close(false);
}

// Taken before any test submits an address: what the first dialog of a run offers.
const std::string first_offer = ConnectionPopup::last_ip();

TEST(ConnectionPopupDefaultTest, DefaultAddressIsADottedIPv4Address) {
    std::string a = ConnectionPopup::default_unit_address();
    EXPECT_EQ(first_offer, a) << "the first dialog of a run offers the default";
    int parts[4];
    char tail;
    ASSERT_EQ(std::sscanf(a.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail), 4) << a;
    // The format alone would accept numbers such as 999 or -1.
    for (int p : parts) EXPECT_TRUE(p >= 0 && p <= 255) << a;
}

// Runs `act` as the operator once the dialog is up; open() returns when the
// window is gone. A second timer makes sure a broken dialog cannot hang the test.
std::optional<int> run_autopaste(const std::function<void(AutopastePopup&)>& act) {
    AutopastePopup dlg(100, 100);
    tk::Timer poll;
    // Looks every 5 ms until the dialog is viewable, then acts once and sets no further timer. It
    // names itself by reference, so it must stay in scope for as long as open() runs.
    std::function<void()> step = [&] {
        if (dlg.is_open() && tk::winfo_int("viewable", dlg.popup) == 1)
            act(dlg);
        else
            poll = tk::after(5, step);
    };
    // Set before open(), which does not return until the dialog has gone; its event loop is what
    // runs the timers.
    poll = tk::after(5, step);
    // Destroying the window after five seconds ends the wait in open(), and the added failure
    // tells this apart from a normal close.
    tk::Timer guard = tk::after(5000, [&] {
        ADD_FAILURE() << "the dialog did not close";
        dlg.popup.destroy();
    });
    return dlg.open();
}

TEST(AutopastePopupTest, ThreeOutcomes) {
    wtest::define_styles();
    struct Case {
        const char* name;
        std::function<void(AutopastePopup&)> act;
        std::optional<int> result;
    };
    // The first choice is preselected, so OK alone gives 1. Only OK gives a result: selecting the
    // second choice and then using the close box yields no value instead of 2.
    const std::vector<Case> cases = {
        {"OK untouched", [](AutopastePopup& d) { d.btn_ok.call({"invoke"}); }, 1},
        {"second choice then OK",
         [](AutopastePopup& d) {
             d.radio2.call({"invoke"});
             d.btn_ok.call({"invoke"});
         },
         2},
        {"second choice then close box",
         [](AutopastePopup& d) {
             d.radio2.call({"invoke"});
             wtest::close_box(d.popup);
         },
         std::nullopt},
        {"close method", [](AutopastePopup& d) { d.close(); }, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(run_autopaste(c.act), c.result) << c.name;
}

TEST(AutopastePopupTest, LooksAsDesigned) {
    wtest::define_styles();
    // The checks run while the dialog is up, because its widgets are gone once open() returns. The
    // result is of no interest here.
    run_autopaste([](AutopastePopup& d) {
        EXPECT_EQ(tk::wm({"title", d.popup}).str(), "Autopaste mode");
        EXPECT_EQ(tk::grab_current(), d.popup.path());
        EXPECT_EQ(d._selected_option.get(), 1);
        EXPECT_EQ(d.radio1.cget_str("-text"), "Autopaste torque value");
        EXPECT_EQ(d.radio2.cget_str("-text"), "Autopaste torque value + Enter key");
        EXPECT_EQ(d.lbl_explanation.cget_str("-text"),
                  "Autopaste automatically types the peak torque value into your active\n"
                  "window using simulated keystrokes. This feature is useful for quickly\n"
                  "transferring data to spreadsheets or other programs.");
        EXPECT_EQ(d.popup.cget_str("-background"), "white");
        struct Look {
            tk::Widget w;
            const char* option;
            const char* value;
        };
        // Tk returns options as text, so numbers such as the wrap length are compared as strings.
        for (const Look& l : {Look{d.container, "-style", "White.TFrame"}, Look{d.radio1, "-style", "White.TRadiobutton"},
                              Look{d.radio1, "-value", "1"}, Look{d.radio2, "-style", "White.TRadiobutton"},
                              Look{d.radio2, "-value", "2"}, Look{d.lbl_explanation, "-font", "Calibri 10"},
                              Look{d.lbl_explanation, "-background", "white"},
                              Look{d.lbl_explanation, "-foreground", "black"},
                              Look{d.lbl_explanation, "-justify", "left"},
                              Look{d.lbl_explanation, "-wraplength", "400"}, Look{d.btn_ok, "-text", "OK"}})
            EXPECT_EQ(l.w.cget_str(l.option), l.value) << l.w.path() << " " << l.option;
        struct Cell {
            tk::Widget w;
            const char* row, *sticky, *padx, *pady;
        };
        // A single number is the same padding on both sides, while "15 5" means 15 pixels above
        // and 5 below.
        for (const Cell& c : {Cell{d.container, "0", "nesw", "10", "10"}, Cell{d.radio1, "0", "w", "5", "5"},
                              Cell{d.radio2, "1", "w", "5", "5"}, Cell{d.lbl_explanation, "2", "w", "5", "15 5"},
                              Cell{d.btn_ok, "3", "e", "5", "10 5"}}) {
            EXPECT_EQ(wtest::grid_info(c.w, "-column"), "0") << c.w.path();
            EXPECT_EQ(wtest::grid_info(c.w, "-row"), c.row) << c.w.path();
            EXPECT_EQ(wtest::grid_info(c.w, "-sticky"), c.sticky) << c.w.path();
            EXPECT_EQ(wtest::grid_info(c.w, "-padx"), c.padx) << c.w.path();
            EXPECT_EQ(wtest::grid_info(c.w, "-pady"), c.pady) << c.w.path();
        }
        // Ends the wait in open(); without it the five-second guard would report a failure.
        d.close();
    });
}

}  // namespace
