// Under a window manager, whatever holds the grab is the top of the program's
// windows, whatever the operator clicks. The window manager raises the window
// it is clicked on; a box holding the grab that goes under a pad, a popup,
// another box or the toolkit's file dialog (none of which takes input
// meanwhile) leaves a program that looks hung. Each row stacks boxes, popups
// and file dialogs as the operator and the unit bring them in the whole
// program (the real worker, the fake unit, the real boxes and dialogs), under
// openbox on its process's own X server; with the server's own pointer it
// clicks a part of every window below the one holding the grab that shows,
// and the main window, and answers that one with a click on its button. A
// row runs in a process of its own: it ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/DesktopWindows.h"
#include "tests/app/LiveProgram.h"
#include "tests/support/wm/WindowManager.h"
#include "tk/Timer.h"

using namespace apptest;
using namespace apptest::live;
namespace fs = std::filesystem;

namespace {

constexpr const char* ROW_VARIABLE = "MARVANE_GRAB_ON_TOP_ROW";

// A window that takes the grab, as a row expects it to come.
struct Taker {
    std::string name;  // for the messages
    std::function<bool(const tk::Widget&)> is;
};

Taker box(const std::string& title) {
    return {"the box \"" + title + "\"", [title](const tk::Widget& w) {
                return tk::winfo("class", w).str() == "Dialog" && tk::wm({"title", w}).str() == title;
            }};
}

Taker popup(const std::string& title) {
    return {"the popup \"" + title + "\"", [title](const tk::Widget& w) {
                return tk::winfo("class", w).str() == "Toplevel" && tk::wm({"title", w}).str() == title;
            }};
}

// The toolkit's file dialog titled `title`. It holds the grab as a box does;
// when it ends, the toolkit withdraws it instead of destroying it.
Taker file_dialog(const std::string& title) {
    return {"the file dialog \"" + title + "\"", [title](const tk::Widget& w) {
                return tk::winfo("class", w).str() == "TkFDialog" && tk::wm({"title", w}).str() == title;
            }};
}

const Taker kExportDialog = file_dialog("Export to file");

const Taker kKeyboardPad{"the keyboard pad", [](const tk::Widget& w) {
                             return tk::winfo("class", w).str() == "Toplevel" && descendant(w, "a").has_value();
                         }};

// Who holds the grab, in words.
std::string grab_text() {
    const std::string grab = tk::grab_current();
    if (grab.empty()) return "nobody";
    const tk::Widget w(grab);
    return window_name(w) + (tk::winfo_int("viewable", w) == 1 ? "" : " (not on the screen)") +
           (tk::call_str({"grab", "status", w}) == "global" ? " globally" : "");
}

std::optional<tk::Widget> holder_if(const Taker& taker) {
    const auto w = grab_holder_shown();
    return w && taker.is(*w) ? w : std::nullopt;
}

// The end of a bounded wait, from its first look.
struct Deadline {
    std::optional<std::chrono::steady_clock::time_point> until;
    int ms = WAIT_MS;
    bool passed() {
        const auto now = std::chrono::steady_clock::now();
        if (!until) until = now + std::chrono::milliseconds(ms);
        return now >= *until;
    }
};

// The operator at a desktop. The hands' steps (p.hands) run one by one from
// the program's own timer, also inside a box's event loop.
struct Desk {
    WindowManager wm;
    RealPointer pointer;
    Program p;
    std::deque<tk::Timer> acts;

    void step(std::function<bool()> s) { p.hands.steps.push_back(std::move(s)); }

    // What the operator or the unit does next, from a timer of its own: a box
    // it brings waits in a loop of its own while the hands go on.
    void then(std::function<void()> act) {
        step([this, act = std::move(act)] {
            acts.push_back(tk::after(0, act));
            return true;
        });
    }

    // Waits for cond; past the wait (`give_up_ms`), fails with `what` and
    // goes on with go_on, or without it ends the row.
    void wait_for(std::function<bool()> cond, std::string what, std::function<void()> go_on = nullptr,
                  int give_up_ms = WAIT_MS) {
        auto deadline = std::make_shared<Deadline>();
        deadline->ms = give_up_ms;
        step([cond = std::move(cond), what = std::move(what), go_on = std::move(go_on), deadline] {
            if (cond()) return true;
            if (!deadline->passed()) return false;
            ADD_FAILURE() << what << "; the grab is held by " << grab_text();
            if (go_on)
                go_on();
            else
                tk::call({"destroy", "."});
            return true;
        });
    }

    // Which windows below the one holding the grab are clicked.
    enum class Below { every_window, main_window };

    // `taker` comes up holding the grab (within `give_up_ms`), and stays the
    // top whatever is clicked below it.
    void comes(const Taker& taker, Below clicked = Below::every_window, int give_up_ms = WAIT_MS) {
        wait_for(
            [this, taker] {
                const auto w = holder_if(taker);
                return w && wm.stacking_place(window_id(*w)) >= 0;
            },
            taker.name + " never came up holding the grab", nullptr, give_up_ms);
        clicks_below(taker, clicked);
    }

    // The one holding the grab is the top of the stacking once it is up, and
    // after a click on a part that shows of every window below it (or, asked
    // for the main window, of that one alone) and on the main window; it
    // still holds the grab. One click a step: the toolkit catches up with the
    // window manager in between.
    void clicks_below(const Taker& taker, Below clicked = Below::every_window) {
        struct Clicks {
            bool started = false;
            std::optional<tk::Widget> holder;
            std::vector<tk::Widget> below;  // still to click, the main window last
            Deadline deadline;
        };
        auto c = std::make_shared<Clicks>();
        step([this, taker, clicked, c] {
            if (!c->started) {
                c->started = true;
                c->holder = holder_if(taker);
                if (!c->holder) {
                    ADD_FAILURE() << taker.name << " does not hold the grab on the screen; the grab is held by "
                                  << grab_text();
                    return true;
                }
                EXPECT_TRUE(wm.settle());
                EXPECT_TRUE(on_top(*c->holder)) << taker.name << " came up under another window; " << stacking_text(wm);
                for (const tk::Widget& w : program_windows())
                    if (clicked == Below::every_window && !(w == *c->holder) && !(w == tk::Widget::root()))
                        c->below.push_back(w);
                c->below.push_back(tk::Widget::root());
            }
            if (!c->holder || c->below.empty()) return true;
            const tk::Widget w = c->below.front();
            const auto spot = visible_spot(w, windows_above(w));
            if (!spot || !clicks_reach(w, *spot)) {
                if (!c->deadline.passed()) return false;
                ADD_FAILURE() << "no part of " << window_name(w) << " shows to be clicked; " << stacking_text(wm);
            } else {
                pointer.click(spot->first, spot->second);
                EXPECT_TRUE(wm.settle()) << "the window manager did not answer after the click";
                EXPECT_TRUE(on_top(*c->holder)) << "after a click on " << window_name(w) << ", " << taker.name
                                                << " is not the top; " << stacking_text(wm);
                EXPECT_EQ(tk::grab_current(), c->holder->path()) << "after a click on " << window_name(w);
            }
            c->below.erase(c->below.begin());
            c->deadline = {};
            return c->below.empty();
        });
    }

    // A click on the button `button` of the box or dialog holding the grab
    // answers it: the box goes, the toolkit's dialog is withdrawn.
    void answers(const Taker& taker, const std::string& button) {
        auto path = std::make_shared<std::string>();
        auto pressed = std::make_shared<std::string>();
        wait_for(
            [this, taker, button, path, pressed] {
                const auto holder = holder_if(taker);
                if (!holder) return false;
                const auto b = descendant(*holder, button);
                if (!b) return false;
                *path = holder->path();
                *pressed = b->path();
                return clicked(*b);
            },
            "the button " + button + " of " + taker.name + " never showed to be clicked");
        wait_for([path] { return !tk::Widget(*path).exists() || tk::winfo_int("viewable", tk::Widget(*path)) == 0; },
                 "a click on the button " + button + " of " + taker.name + " did not answer it",
                 [pressed] { tk::call({*pressed, "invoke"}); });
    }

    // A real click on the close button that the window manager draws on the
    // frame of `window`, while `taker` holds the grab above it: the click
    // raises the window, and taker stays the top, holding the grab.
    void clicks_close_button(const Taker& window, const Taker& taker) {
        auto deadline = std::make_shared<Deadline>();
        step([this, window, taker, deadline] {
            std::optional<tk::Widget> w;
            for (const tk::Widget& top : program_windows())
                if (window.is(top)) w = top;
            const auto holder = holder_if(taker);
            const auto spot = w ? wm.close_button(window_id(*w)) : std::nullopt;
            const bool shows = spot && holder && !frame_on_screen(*holder).holds(spot->first, spot->second, 2);
            if (!shows) {
                if (!deadline->passed()) return false;
                ADD_FAILURE() << "the close button of " << window.name << " never showed to be clicked above "
                              << taker.name << "; " << stacking_text(wm);
                return true;
            }
            pointer.click(spot->first, spot->second);
            EXPECT_TRUE(wm.settle()) << "the window manager did not answer after the click";
            EXPECT_TRUE(on_top(*holder)) << "after a click on the close button of " << window.name << ", "
                                         << taker.name << " is not the top; " << stacking_text(wm);
            EXPECT_EQ(tk::grab_current(), holder->path()) << "after a click on the close button of " << window.name;
            return true;
        });
    }

    // The popup `taker`, holding the grab or below the one holding it, goes
    // through its close box.
    void closes(const Taker& taker) {
        auto path = std::make_shared<std::string>();
        wait_for(
            [taker, path] {
                for (const tk::Widget& w : program_windows())
                    if (taker.is(w)) *path = w.path();
                return !path->empty();
            },
            taker.name + " is not there to be closed");
        then([path] { tk::test::request_close(tk::Widget(*path)); });
        wait_for([path] { return !tk::Widget(*path).exists(); }, taker.name + " did not close");
    }

    // Whether a click at `spot` reaches the toplevel w, as the X server has
    // it now: the toolkit learns where the window manager put a window, and
    // lays out a new window's children, a little later than they happen.
    static bool clicks_reach(const tk::Widget& w, std::pair<int, int> spot) {
        const std::string there = tk::call_str({"winfo", "containing", spot.first, spot.second});
        return !there.empty() && tk::winfo("toplevel", tk::Widget(there)).str() == w.path();
    }

    // Clicks the middle of the widget w (`count` times in a row) once it is
    // laid out there; false until then.
    bool clicked(const tk::Widget& w, int count = 1) {
        tk::update_idletasks();
        const Rect r = on_screen(w);
        const int x = r.x + r.width / 2, y = r.y + r.height / 2;
        if (tk::winfo_int("viewable", w) != 1 || tk::call_str({"winfo", "containing", x, y}) != w.path()) return false;
        pointer.click(x, y, 1, count);
        return true;
    }

    bool on_top(const tk::Widget& w) {
        const int place = wm.stacking_place(window_id(w));
        return place >= 0 && place == static_cast<int>(wm.stacking().size()) - 1;
    }

    // The program's windows that the window manager stacks above w.
    std::vector<tk::Widget> windows_above(const tk::Widget& w) {
        const int place = wm.stacking_place(window_id(w));
        std::vector<tk::Widget> out;
        for (const tk::Widget& other : program_windows())
            if (wm.stacking_place(window_id(other)) > place) out.push_back(other);
        return out;
    }
};

tk::Widget description(Program& p) { return p.gui().prgs_obj->entry_descr._wdg; }

// Programs & Settings shown, where a double click on DESCRIPTION opens the
// keyboard pad.
void programs_shown(Program& p) {
    p.gui().notebook.call({"select", 2});
    ASSERT_TRUE(p.pump_until([&] { return tk::winfo_int("viewable", description(p)) == 1; }));
}

void opens_keyboard_pad(Desk& d) {
    d.wait_for([&d] { return d.clicked(description(d.p), 2); }, "DESCRIPTION never showed to be double clicked");
    d.comes(kKeyboardPad);
}

// The pad holds the grab again: its key still types into DESCRIPTION. It goes
// through its close box.
void keyboard_pad_works_and_closes(Desk& d) {
    d.comes(kKeyboardPad);
    auto before = std::make_shared<std::string>();
    d.wait_for(
        [&d, before] {
            const auto pad = holder_if(kKeyboardPad);
            if (!pad) return false;
            *before = description(d.p).call({"get"}).str();
            return d.clicked(*descendant(*pad, "a"));
        },
        "the pad's key a never showed to be clicked");
    d.wait_for([&d, before] { return description(d.p).call({"get"}).str() != *before; },
               "the pad's key a did not change DESCRIPTION");
    d.closes(kKeyboardPad);
}

void unit_connects(Desk& d) {
    d.then([&d] { d.p.unit_introduces_itself(); });
    d.comes(box("Connected"));
}

void close_asked(Desk& d, Desk::Below clicked = Desk::Below::every_window) {
    d.then([] { tk::test::request_close(tk::Widget::root()); });
    d.comes(box(kCloseQuestion), clicked);
}

// Configuration > Export to file: the toolkit's file dialog comes up holding
// the grab; the operator then asks to close the program over it, and the
// question comes above the dialog. Below it, `clicked` is clicked.
void close_asked_over_export(Desk& d, Desk::Below clicked = Desk::Below::every_window) {
    d.then([] { invoke("Configuration", "Export to file"); });
    d.comes(kExportDialog);
    close_asked(d, clicked);
}

tk::Widget export_dialog() {
    for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list())
        if (tk::winfo("class", tk::Widget(child.str())).str() == "TkFDialog") return tk::Widget(child.str());
    ADD_FAILURE() << "no file dialog";
    return tk::Widget::root();
}

// The unit connects while the main window is iconified. The box waits for
// the main window, as a transient does, and comes back with it, above it.
void connected_while_iconified(Desk& d) {
    d.then([] { tk::wm({"iconify", tk::Widget::root()}); });
    d.wait_for([] { return tk::winfo_int("ismapped", tk::Widget::root()) == 0; }, "the main window was not iconified");
    d.then([&d] { d.p.unit_introduces_itself(); });
    d.wait_for(
        [] {
            const std::string grab = tk::grab_current();
            return !grab.empty() && box("Connected").is(tk::Widget(grab));
        },
        "Connected never took the grab");
    d.step([] {
        EXPECT_EQ(tk::winfo_int("viewable", tk::Widget(tk::grab_current())), 0)
            << "Connected showed while the main window is iconified";
        return true;
    });
    d.then([] { tk::wm({"deiconify", tk::Widget::root()}); });
    d.comes(box("Connected"));
}

// The close question over Export's file dialog, the main window iconified
// and restored; below the question, `clicked` is clicked each time.
void iconified_and_restored_over_export(Desk& d, Desk::Below clicked) {
    close_asked_over_export(d, clicked);
    d.then([] { tk::wm({"iconify", tk::Widget::root()}); });
    d.wait_for(
        [] {
            const std::string grab = tk::grab_current();
            return tk::winfo_int("ismapped", tk::Widget::root()) == 0 &&
                   tk::winfo_int("ismapped", export_dialog()) == 0 && !grab.empty() &&
                   tk::winfo_int("ismapped", tk::Widget(grab)) == 0;
        },
        "the main window was iconified, but the file dialog or the question still shows");
    d.then([] { tk::wm({"deiconify", tk::Widget::root()}); });
    d.comes(box(kCloseQuestion), clicked);
    d.answers(box(kCloseQuestion), "no");
    d.comes(kExportDialog);
    d.answers(kExportDialog, "cancel");
}

// The last report's autosave has failed: a close asks first.
void autosave_failed(Program& p) {
    p.connect_declining();
    p.tighten();
    fs::remove_all(p.autosave.path);
}

// Connecting again, with Programs & Settings shown: a double click on
// DESCRIPTION opens the keyboard pad.
void connecting_on_programs(Program& p) {
    ASSERT_NO_FATAL_FAILURE(p.connecting_again());
    programs_shown(p);
}

struct Row {
    const char* name;
    std::function<void(Program&)> before;  // outside the event loop
    std::function<void(Desk&)> steps;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"keyboard pad under Connected", connecting_on_programs,
         [](Desk& d) {
             opens_keyboard_pad(d);
             unit_connects(d);
             d.answers(box("Connected"), "no");
             keyboard_pad_works_and_closes(d);
         }},
        {"connection popup under the failed autosave's box",
         [](Program& p) {
             p.connect_declining();
             p.tighten();
             p.link_lost_acknowledged();
             fs::remove_all(p.autosave.path);
         },
         [](Desk& d) {
             d.then([] { invoke("Actions", "Connect"); });
             d.comes(popup("Connect to:"));
             d.then([&d] { d.p.new_report(); });
             d.comes(box("Autosave"));
             d.answers(box("Autosave"), "ok");
             d.comes(popup("Connect to:"));
             d.closes(popup("Connect to:"));
         }},
        {"Delete's question under Connected, the download's progress and Download completed",
         [](Program& p) { p.connecting_again(); },
         [](Desk& d) {
             d.then([] { invoke("Reports", "Delete"); });
             d.comes(box(kDeleteQuestion));
             unit_connects(d);
             d.answers(box("Connected"), "yes");
             d.comes(popup("Download"));
             d.then([&d] { d.p.unit_sends_its_configuration(); });
             d.comes(box("Info"), Desk::Below::every_window, DOWNLOAD_MS);  // "Download completed!"
             d.answers(box("Info"), "ok");
             d.comes(box(kDeleteQuestion));
             d.answers(box(kDeleteQuestion), "no");
         }},
        // The close question is the larger box: it goes in the middle, so that
        // some of each window below the top one shows.
        {"keyboard pad under the close question under Connected",
         [](Program& p) {
             connecting_on_programs(p);
             fs::remove_all(p.autosave.path);
         },
         [](Desk& d) {
             opens_keyboard_pad(d);
             close_asked(d);
             unit_connects(d);
             d.answers(box("Connected"), "no");
             d.comes(box(kCloseQuestion));
             d.answers(box(kCloseQuestion), "no");
             keyboard_pad_works_and_closes(d);
         }},
        // The toolkit drops the master of a window whose master is destroyed:
        // the question must not lose its place with the popup below it.
        {"the download's progress goes under the close question", autosave_failed,
         [](Desk& d) {
             d.then([] { invoke("Actions", "Download"); });
             d.comes(popup("Download"));
             close_asked(d);
             d.closes(popup("Download"));
             d.clicks_below(box(kCloseQuestion));
             d.answers(box(kCloseQuestion), "no");
         }},
        {"Connected comes while the main window is iconified", [](Program& p) { p.connecting_again(); },
         [](Desk& d) {
             connected_while_iconified(d);
             d.answers(box("Connected"), "no");
         }},
        // The pad goes and comes back with the main window too: the box must
        // come back above both.
        {"Connected comes over the keyboard pad while the main window is iconified", connecting_on_programs,
         [](Desk& d) {
             opens_keyboard_pad(d);
             connected_while_iconified(d);
             d.answers(box("Connected"), "no");
             keyboard_pad_works_and_closes(d);
         }},
        // The toolkit's file dialog waits in an event loop of its own, where
        // the close request is handled: the question comes over the dialog,
        // which the window manager would otherwise raise above it.
        {"the close question over Export's file dialog", autosave_failed,
         [](Desk& d) {
             close_asked_over_export(d);
             d.answers(box(kCloseQuestion), "no");
             d.comes(kExportDialog);
             d.answers(kExportDialog, "cancel");
         }},
        // The close button is the dialog's Cancel: it ends the dialog once the
        // question is answered.
        {"the close question over Export's file dialog, whose close button is clicked", autosave_failed,
         [](Desk& d) {
             close_asked_over_export(d);
             d.clicks_close_button(kExportDialog, box(kCloseQuestion));
             d.answers(box(kCloseQuestion), "no");
             d.wait_for([] { return tk::winfo_int("viewable", export_dialog()) == 0; },
                        "the file dialog closed by its close button did not go once the question was answered");
         }},
        // The toolkit withdraws a file dialog when it ends: the question must
        // neither go nor hide with it.
        {"the close question over Export's file dialog, which is withdrawn", autosave_failed,
         [](Desk& d) {
             close_asked_over_export(d);
             d.then([] { tk::wm({"withdraw", export_dialog()}); });
             d.wait_for([] { return tk::winfo_int("ismapped", export_dialog()) == 0; },
                        "the file dialog was not withdrawn");
             d.clicks_below(box(kCloseQuestion));
             d.answers(box(kCloseQuestion), "no");
         }},
        // Both go with the main window and come back with it, the question on
        // top; the main window is the one clicked.
        {"the close question over Export's file dialog while the main window is iconified", autosave_failed,
         [](Desk& d) { iconified_and_restored_over_export(d, Desk::Below::main_window); }},
        // The same, with the dialog clicked too once they are back.
        {"the close question over Export's file dialog while the main window is iconified, the dialog clicked",
         autosave_failed, [](Desk& d) { iconified_and_restored_over_export(d, Desk::Below::every_window); }},
    };
    return table;
}

void play(const Row& row) {
    Desk d;
    ASSERT_TRUE(d.wm.running()) << d.wm.failure();
    ASSERT_TRUE(d.pointer.ok()) << "no XTEST on the test's X server";
    ASSERT_NO_FATAL_FAILURE(main_window_full_size(d.wm));
    ASSERT_NO_FATAL_FAILURE(row.before(d.p));
    row.steps(d);
    d.p.hands.end_program();
    d.p.run_steps(nullptr);
    d.p.app.reset();
}

TEST(PopupsUnderAWindowManager, WhateverHoldsTheGrabStaysOnTop) {
    run_rows_in_children(ROW_VARIABLE, rows(), [](const Row& row) { play(row); });
}

}  // namespace
