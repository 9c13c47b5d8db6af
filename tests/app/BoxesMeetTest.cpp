// A box that comes up while another waits (from the processing pass, the
// close box or the connection's completion) never closes the waiting one or
// hands it its answer: each box acts only on the operator's answer to it.
// The whole program with the real worker, the fake unit and the real boxes;
// each row runs in a process of its own, since some end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/LiveProgram.h"

using namespace apptest;
using namespace apptest::live;
namespace fs = std::filesystem;

namespace {

constexpr const char* ROW_VARIABLE = "MARVANE_BOXES_ROW";
const std::string kSaveFirst = "Download";  // "...Save the ones on the PC to a file first?" (the progress box
                                            // has the same title; only the question has a "cancel")

// A question titled `title` on the screen (not a progress box of that title).
bool asks(const std::string& title) {
    const auto w = shown(title);
    return w && tk::Widget(w->path() + ".yes").exists();
}

// Presses a button of the box titled `title` now, from inside a step: only
// for answers that return at once.
void press_now(const std::string& title, const std::string& button) {
    const auto w = shown(title);
    ASSERT_TRUE(w) << title;
    tk::call({w->path() + "." + button, "invoke"});
}

bool is_up(const std::string& title) { return title == kSaveFirst ? asks(title) : shown(title).has_value(); }

// What the operator and the unit do in one row, and what must hold after.
struct Row {
    const char* name;
    std::function<void(Program&)> before;  // outside the event loop
    std::function<void(Program&)> open;    // from inside it, as a menu click runs; may wait in a box
    std::function<void(Program&)> steps;   // the operator's hands, taken step by step
    bool program_ends;                     // through the close, not by the test
    std::function<void(Program&)> after;   // once the event loop has returned
};

// The window manager's close request, sent as an event: the close runs from
// the event loop, apart from the hands' own step.
void request_program_close() {
    static tk::Timer close;
    close = tk::after(0, [] { tk::test::request_close(tk::Widget::root()); });
}

// A step that waits for `title` to be on the screen and then runs act.
void when_shown(Program& p, const std::string& title, std::function<void()> act) {
    p.hands.steps.emplace_back([title, act = std::move(act)] {
        if (!is_up(title)) return false;
        act();
        return true;
    });
}

void expect(Program& p, std::function<void()> check) {
    p.hands.steps.emplace_back([check = std::move(check)] {
        check();
        return true;
    });
}

// `above` comes up while `below` waits: it is answered on its own, and
// `below` stays up until it gets its own answer.
void answered_in_turn(Program& p, const std::string& below, const std::string& above, const std::string& above_answer,
                      const std::string& below_answer) {
    when_shown(p, above, [below, above, above_answer] {
        EXPECT_TRUE(is_up(below)) << below << " stays up below " << above;
        press_now(above, above_answer);
    });
    p.hands.steps.emplace_back([above] { return !is_up(above); });
    expect(p, [below] { EXPECT_TRUE(is_up(below)) << below << " still waits for its own answer"; });
    p.hands.press(below, below_answer);
    p.hands.steps.emplace_back([below] { return !is_up(below); });
}

// The forms hold an edit nobody saved; autosave points at a folder that is
// gone, so closing has a question to ask.
void edited_and_autosave_failing(Program& p) {
    p.connect_declining();
    p.tighten();
    p.gui().prgs_obj->_textvar_descr.set("EDITED");
    fs::remove_all(p.autosave.path);
}

// Every command word the unit gets from now until the link goes quiet.
std::vector<std::uint16_t> words_sent(Program& p) {
    std::vector<std::uint16_t> words;
    for (std::uint16_t w = p.unit.next_word(300); w != 0xFFFF; w = p.unit.next_word(300)) words.push_back(w);
    return words;
}
bool download_requested(Program& p) {
    const auto words = words_sent(p);
    return std::count(words.begin(), words.end(), Program::DOWNLOAD_REQUEST) > 0;
}

// An operator quick on the save-first question answers No (download without
// saving) right after the close decided: the question must be gone by then.
void no_to_save_first_if_still_asked(Program& p) {
    p.hands.steps.emplace_back([] {
        if (asks(kSaveFirst)) press_now(kSaveFirst, "no");
        return true;
    });
}

bool download_queued(Program& p) {
    bool queued = false;
    while (auto m = p.app->w_queue.get_nowait()) queued = queued || m->code == QCode_e::DOWNLOAD_FROM_UNIT;
    return queued;
}

// A click on a read-only combobox of the main window, as the operator's
// mouse gives it: whether its list dropped down (it is taken up again).
bool click_opens_list(const tk::Widget& cbox) {
    tk::event_generate(cbox, "<ButtonPress-1>", {"-x", 4, "-y", 4});
    tk::event_generate(cbox, "<ButtonRelease-1>", {"-x", 4, "-y", 4});
    tk::update();
    const tk::Widget list(cbox.path() + ".popdown");
    const bool opened = list.exists() && tk::winfo_int("ismapped", list) == 1;
    if (opened) tk::call({"ttk::combobox::Unpost", cbox});
    return opened;
}

// A step that lets the program run on for ms.
void let_run(Program& p, int ms) {
    auto until = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    p.hands.steps.emplace_back([until, ms] {
        if (!*until) *until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        return std::chrono::steady_clock::now() >= **until;
    });
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"save-first question, close question answered No, then Cancel", edited_and_autosave_failing,
         [](Program&) { invoke("Actions", "Download"); },
         [](Program& p) {
             when_shown(p, kSaveFirst, [] { request_program_close(); });
             answered_in_turn(p, kSaveFirst, kCloseQuestion, "no", "cancel");
             expect(p, [&p] {
                 EXPECT_EQ(p.gui().prgs_obj->_textvar_descr.get(), "EDITED") << "the edit is kept";
                 EXPECT_TRUE(p.gui()._flag_connected_curr);
                 EXPECT_FALSE(shown("Export to file")) << "nobody asked to save";
             });
             p.hands.end_program();
         },
         false,
         [](Program& p) {
             EXPECT_FALSE(download_queued(p));
             EXPECT_FALSE(download_requested(p));
         }},
        {"save-first question, close question answered Yes", edited_and_autosave_failing,
         [](Program&) { invoke("Actions", "Download"); },
         [](Program& p) {
             when_shown(p, kSaveFirst, [] { request_program_close(); });
             p.hands.press(kCloseQuestion, "yes");
             no_to_save_first_if_still_asked(p);
         },
         true,
         [](Program& p) {
             EXPECT_FALSE(download_queued(p)) << "the question's action was carried out";
             EXPECT_FALSE(download_requested(p));
         }},
        {"save-first question, nothing to ask on close",
         [](Program& p) {
             p.connect_declining();
             p.tighten();
             p.gui().prgs_obj->_textvar_descr.set("EDITED");
         },
         [](Program&) { invoke("Actions", "Download"); },
         [](Program& p) {
             when_shown(p, kSaveFirst, [] { request_program_close(); });
             no_to_save_first_if_still_asked(p);
         },
         true,
         [](Program& p) {
             EXPECT_FALSE(download_queued(p)) << "the question's action was carried out";
             EXPECT_EQ(fs::exists(p.autosave.path) ? std::distance(fs::directory_iterator(p.autosave.path),
                                                                    fs::directory_iterator{})
                                                   : 0,
                       1)
                 << "the autosave on close";
         }},
        {"close question, then the connection completes",
         [](Program& p) {
             p.connecting_again();
             fs::remove_all(p.autosave.path);
         },
         nullptr,
         [](Program& p) {
             request_program_close();
             when_shown(p, kCloseQuestion, [&p] { p.unit_introduces_itself(); });
             answered_in_turn(p, kCloseQuestion, "Connected", "no", "no");
             expect(p, [&p] {
                 EXPECT_TRUE(p.gui()._flag_connected_curr) << "the close was answered No: still connected";
                 EXPECT_TRUE(shown(kTitle));
             });
             p.hands.end_program();
         },
         false,
         [](Program& p) {
             bool stop = false;
             while (auto m = p.app->w_queue.get_nowait()) {
                 stop = stop || m->code == QCode_e::WORKER_STOP;
                 EXPECT_NE(m->code, QCode_e::DOWNLOAD_FROM_UNIT);
             }
             EXPECT_FALSE(stop) << "nobody chose to close";
         }},
    };
    static std::vector<Row> all = [] {
        std::vector<Row> t = table;
        // A file dialog waits: the connection's question waits its turn, since
        // its answers could open a file dialog of their own over this one.
        t.push_back({"Export file dialog, then the connection completes",
                     [](Program& p) { p.connecting_again(); },
                     [](Program&) { invoke("Configuration", "Export to file"); },
                     [](Program& p) {
                         when_shown(p, "Export to file", [&p] { p.unit_introduces_itself(); });
                         let_run(p, 500);
                         when_shown(p, "Export to file", [] {
                             EXPECT_FALSE(shown("Connected")) << "a question stands over the file dialog";
                             tk::call({shown("Export to file")->path() + ".contents.f2.cancel", "invoke"});
                         });
                         when_shown(p, "Connected", [&p] {
                             EXPECT_FALSE(shown("Export to file"));
                             press_now("Connected", "no");
                         });
                         expect(p, [&p] { EXPECT_TRUE(p.gui()._flag_connected_curr); });
                         p.hands.end_program();
                     },
                     false, [](Program&) {}});
        // Reports > Delete waits while a box of the pass comes and goes.
        for (const bool yes : {true, false}) {
            t.push_back({yes ? "Delete question, failed autosave box, then Yes" : "Delete question, failed autosave box, then No",
                         [](Program& p) {
                             p.connect_declining();
                             p.tighten();
                             fs::remove_all(p.autosave.path);
                         },
                         [](Program&) { invoke("Reports", "Delete"); },
                         [yes](Program& p) {
                             when_shown(p, kDeleteQuestion, [&p] { p.new_report(); });
                             when_shown(p, "Autosave", [&p] {
                                 EXPECT_EQ(p.gui().table_obj->_permanent_rows.size(), 2u);
                             });
                             answered_in_turn(p, kDeleteQuestion, "Autosave", "ok", yes ? "yes" : "no");
                             expect(p, [&p, yes] {
                                 EXPECT_EQ(p.gui().table_obj->_permanent_rows.size(), yes ? 0u : 2u);
                             });
                             p.hands.end_program();
                         },
                         false, [](Program&) {}});
        }
        // ... and while the download's progress popup comes and goes above it:
        // once it has gone, the question holds the grab again and the main
        // window stays closed to clicks.
        t.push_back({"Delete question, the download's progress popup comes and goes, then No",
                     [](Program& p) { p.connecting_again(); },
                     [](Program&) { invoke("Reports", "Delete"); },
                     [](Program& p) {
                         when_shown(p, kDeleteQuestion, [&p] { p.unit_introduces_itself(); });
                         when_shown(p, "Connected", [] { press_now("Connected", "yes"); });
                         p.hands.steps.emplace_back([&p] {
                             if (!shown("Download") || asks("Download")) return false;
                             EXPECT_EQ(tk::grab_current(), shown("Download")->path()) << "the progress holds the grab";
                             p.unit_sends_its_configuration();
                             return true;
                         });
                         p.hands.press("Info", "ok");  // "Download completed!"
                         p.hands.steps.emplace_back([] { return !shown("Info") && !shown("Download"); });
                         expect(p, [&p] {
                             const auto question = shown(kDeleteQuestion);
                             ASSERT_TRUE(question) << "the question still waits";
                             EXPECT_EQ(tk::grab_current(), question->path()) << "and holds the grab again";
                             EXPECT_FALSE(click_opens_list(p.gui().table_obj->cbox_prg))
                                 << "a click on the report selector opened its list";
                         });
                         p.hands.press(kDeleteQuestion, "no");
                         p.hands.steps.emplace_back([] { return !shown(kDeleteQuestion); });
                         expect(p, [&p] {
                             EXPECT_EQ(p.gui().table_obj->_permanent_rows.size(), 1u) << "deleted unasked";
                             EXPECT_EQ(p.gui().prgs_obj->_textvar_descr.get(), "PRG5") << "the download was used";
                         });
                         p.hands.end_program();
                     },
                     false, [](Program&) {}});
        // ... and while the worker's outcome box comes and goes.
        t.push_back({"Delete question, link lost box, then No",
                     [](Program& p) {
                         p.connect_declining();
                         p.tighten();
                     },
                     [](Program&) { invoke("Reports", "Delete"); },
                     [](Program& p) {
                         when_shown(p, kDeleteQuestion, [&p] { p.unit.close_now(); });
                         answered_in_turn(p, kDeleteQuestion, "Error", "ok", "no");
                         expect(p, [&p] {
                             EXPECT_EQ(p.gui().table_obj->_permanent_rows.size(), 1u) << "deleted unasked";
                             EXPECT_FALSE(p.gui()._flag_connected_curr);
                         });
                         p.hands.end_program();
                     },
                     false, [](Program&) {}});
        return t;
    }();
    return all;
}

void play(const Row& row) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(row.before(p));
    row.steps(p);
    p.run_steps(row.open ? std::function<void()>([&] { row.open(p); }) : nullptr);
    EXPECT_EQ(p.exits, std::vector<int>{});
    bool stop = false;
    if (row.program_ends) {
        // The close took its usual way: the worker was told to stop.
        stop = p.worker_ends();
        EXPECT_TRUE(stop) << "the worker was never told to stop";
    }
    row.after(p);
    p.app.reset();
}

TEST(BoxesMeet, EachBoxActsOnlyOnItsOwnAnswer) {
    run_rows_in_children(ROW_VARIABLE, rows(), [](const Row& row) { play(row); });
}

}  // namespace
