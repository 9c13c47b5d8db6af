// A popup or box that goes never leaves the toolkit's focus pointing at it.
// On a station without a window manager the X focus follows the pointer: a
// real click in a popup gives the program the focus there, the pointer then
// resting on the main window (shut out by the popup's grab) takes it away
// again. The toolkit's display-wide focus record kept naming the popup; once
// the popup was destroyed, the next list dropped down by a combobox read
// through freed memory and the program died. Each row plays such an order of
// real clicks (XTEST, on the test process's own X server, no window manager)
// with the whole program and the fake unit, in a process of its own, and then
// drops a combobox's list down with a real click.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/DesktopWindows.h"
#include "tests/app/LiveProgram.h"
#include "tests/support/tk/DisplayFocusRecord.h"
#include "tests/support/wm/WindowManager.h"

using namespace apptest;
using namespace apptest::live;

namespace {

constexpr const char* ROW_VARIABLE = "MARVANE_FOCUS_ROW";
constexpr int PROGRAMS_TAB = 2;
constexpr int REPORTS_TAB = 1;

// The widget under screen point (x, y), or none.
std::optional<tk::Widget> under(int x, int y) {
    const std::string path = tk::call({"winfo", "containing", x, y}).str();
    if (path.empty()) return std::nullopt;
    return tk::Widget(path);
}

bool is_quiet(const tk::Widget& w) {
    static const std::vector<std::string> quiet = {"Toplevel", "Dialog", "Frame", "TFrame", "Label", "TLabel",
                                                   "TProgressbar", "Canvas"};
    const std::string kind = tk::winfo("class", w).str();
    return std::find(quiet.begin(), quiet.end(), kind) != quiet.end();
}

// `w` is `inside` or one of its descendants in the same toplevel.
bool within(const tk::Widget& w, const tk::Widget& inside) {
    const std::string& path = inside.path();
    const bool below = w.path() == path || w.path().starts_with(path == "." ? path : path + ".");
    return below && tk::winfo("toplevel", w).str() == tk::winfo("toplevel", inside).str();
}

// A point of `inside` (a toplevel, or a widget with its descendants) that
// nothing covers and where a click does nothing: no button, field or list.
// With `any_widget`, a point of it whatever is there.
std::optional<std::pair<int, int>> spot_of(const tk::Widget& inside, bool any_widget) {
    const Rect r = on_screen(inside);
    const tk::Widget root = tk::Widget::root();
    const int right = std::min(r.x + r.width, tk::winfo_int("screenwidth", root));
    const int bottom = std::min(r.y + r.height, tk::winfo_int("screenheight", root));
    // Fine enough for a combobox partly covered, coarse enough for a large
    // popup: every point asked is a question to the X server.
    const int step = std::clamp(std::min(r.width, r.height) / 8, 1, 8);
    for (int y = std::max(r.y, 0) + 1; y < bottom - 1; y += step)
        for (int x = std::max(r.x, 0) + 1; x < right - 1; x += step) {
            const auto w = under(x, y);
            if (!w) continue;
            if (within(*w, inside) && (any_widget || is_quiet(*w))) return std::make_pair(x, y);
        }
    return std::nullopt;
}

// The button reading `text` inside `top`, at any depth.
std::optional<tk::Widget> button_reading(const tk::Widget& top, const std::string& text) {
    for (const tk::Obj& child : tk::call({"winfo", "children", top}).to_list()) {
        const tk::Widget c(child.str());
        if (tk::winfo("class", c).str() == "TButton" && c.cget_str("-text") == text) return c;
        if (auto deeper = button_reading(c, text)) return deeper;
    }
    return std::nullopt;
}

// Once `title` is up: its button reading `text` pressed, as a key binding or
// the program can, while the pointer rests elsewhere.
void press_button(Program& p, const std::string& title, const std::string& text) {
    p.hands.steps.emplace_back([title, text] {
        const auto w = shown(title);
        if (!w) return false;
        const auto button = button_reading(*w, text);
        EXPECT_TRUE(button) << title << " has no button " << text;
        if (button) button->call({"invoke"});
        return true;
    });
}

// The operator's mouse, as steps of the program's operator.
struct Mouse {
    Program& p;
    RealPointer pointer;
    using Spot = std::optional<std::pair<int, int>>;

    void step(std::function<bool()> fn) { p.hands.steps.emplace_back(std::move(fn)); }
    // Once where() names a spot: a click there (`count` in a row), and on the
    // next tick the program takes the events it made. where() returns no spot
    // while the window is not up yet, and a failure ends the step unclicked.
    void click(std::function<Spot()> where, int count = 1) {
        auto clicked = std::make_shared<bool>(false);
        step([this, where = std::move(where), count, clicked] {
            if (*clicked) {
                tk::call({"update"});
                return true;
            }
            const Spot spot = where();
            if (!spot) return false;
            if (spot->first >= 0) pointer.click(spot->first, spot->second, 1, count);
            *clicked = true;
            return spot->first < 0;
        });
    }
    static Spot failed(const std::string& why) {
        ADD_FAILURE() << why;
        return std::make_pair(-1, -1);
    }
    // Once `top()` is up: a click on a spot of it that does nothing, as an
    // operator's hand resting on it.
    void click_in(std::function<std::optional<tk::Widget>()> top) {
        click([top = std::move(top)]() -> Spot {
            const auto w = top();
            if (!w) return std::nullopt;
            const auto spot = spot_of(*w, false);
            return spot ? spot : failed("no quiet spot in " + w->path());
        });
    }
    void click_in(const std::string& title) {
        click_in([title] { return shown(title); });
    }
    void click_in_grab_holder() { click_in(grab_holder_shown); }
    // The pointer leaves the window holding the grab: a click on `prefer()`
    // of the main window (which the grab shuts out), else on another spot of
    // the main window, else beside the program, wherever nothing covers it.
    void click_beside(std::function<tk::Widget()> prefer) {
        click([prefer = std::move(prefer)]() -> Spot {
            if (auto spot = spot_of(prefer(), true)) return spot;
            if (auto spot = spot_of(tk::Widget::root(), true)) return spot;
            const tk::Widget root = tk::Widget::root();
            const int w = tk::winfo_int("screenwidth", root), h = tk::winfo_int("screenheight", root);
            for (int y = h - 2; y > 0; y -= 8)
                for (int x = w - 2; x > 0; x -= 8)
                    if (!under(x, y)) return std::make_pair(x, y);
            return failed("the program covers the whole screen");
        });
    }
    // A click on `w()` where no other window covers it.
    void click_on(std::function<tk::Widget()> w, int count = 1) {
        click([w = std::move(w)]() -> Spot {
            const auto spot = spot_of(w(), true);
            return spot ? spot : failed("every point of " + w().path() + " is covered");
        }, count);
    }
};

// After the popup went: a real click drops the list of `cbox` down (then
// the test takes it up again).
void list_drops_down(Mouse& m, std::function<tk::Widget()> cbox) {
    m.step([] { return !grab_holder_shown(); });
    m.click_on(cbox);
    m.step([cbox] {
        const tk::Widget list(cbox().path() + ".popdown");
        if (!list.exists() || tk::winfo_int("ismapped", list) != 1) return false;
        tk::call({"ttk::combobox::Unpost", cbox()});
        return true;
    });
}

// Steps of the unit: it introduces itself; once the download's progress
// popup is up (not the question of that title), it sends its configuration.
void unit_answers(Program& p) {
    p.hands.steps.emplace_back([&p] {
        p.unit_introduces_itself();
        return true;
    });
}
void unit_downloads(Program& p) {
    p.hands.steps.emplace_back([&p] {
        const auto w = shown("Download");
        if (!w || tk::Widget(w->path() + ".yes").exists()) return false;
        p.unit_sends_its_configuration();
        return true;
    });
}

void request_close_of_grab_holder(Program& p) {
    p.hands.steps.emplace_back([] {
        const auto holder = grab_holder_shown();
        if (holder) tk::test::request_close(*holder);
        return holder.has_value();
    });
}

struct Row {
    const char* name;
    int tab;                                      // shown from the start
    std::function<void(Program&)> before;         // outside the event loop
    std::function<void(Program&)> open;           // from the event loop, as a menu click; may wait
    std::function<void(Program&, Mouse&)> steps;  // up to the popup going
    std::function<tk::Widget(Program&)> cbox;     // the list dropped down at the end
};

tk::Widget program_selector(Program& p) { return p.gui().prgs_obj->cbox_pr; }
tk::Widget report_selector(Program& p) { return p.gui().table_obj->cbox_prg; }

// A pad opened by a real double click on a field of Programs & Settings and
// closed by a real click on its ESC key or, where the pad reaches past the
// screen's edge, by its close request.
Row pad(const char* name, GuiWdg GuiPrgs::*field, bool esc_on_screen) {
    return {name, PROGRAMS_TAB, [](Program&) {}, nullptr,
            [field, esc_on_screen](Program& p, Mouse& m) {
                m.click_on([&p, field] { return ((*p.gui().prgs_obj).*field)._wdg; }, 2);
                m.click_in_grab_holder();
                m.click_beside([&p] { return program_selector(p); });
                if (!esc_on_screen) return request_close_of_grab_holder(p);
                m.click([]() -> Mouse::Spot {
                    const auto holder = grab_holder_shown();
                    if (!holder) return std::nullopt;
                    const auto esc = descendant(*holder, "esc");
                    if (!esc) return Mouse::failed("the pad has no ESC key");
                    const auto spot = spot_of(*esc, true);
                    return spot ? spot : Mouse::failed("the pad's ESC key is covered");
                });
            },
            program_selector};
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"auto-paste popup, the connection's question and the download's progress above it", PROGRAMS_TAB,
         [](Program& p) { p.ask_to_connect(); }, [](Program&) { invoke("Other", "Autopaste torque value   "); },
         [](Program& p, Mouse& m) {
             m.click_in("Autopaste mode");
             unit_answers(p);
             m.step([] { return shown("Connected").has_value(); });
             m.click_beside([&p] { return program_selector(p); });
             p.hands.press("Connected", "yes");
             m.click_in_grab_holder();  // the progress popup
             m.click_beside([&p] { return program_selector(p); });
             unit_downloads(p);
             p.hands.press("Info", "ok");  // "Download completed!"
             m.step([] { return !shown("Info"); });
             m.click_in("Autopaste mode");
             m.click_beside([&p] { return program_selector(p); });
             press_button(p, "Autopaste mode", "OK");
         },
         program_selector},
        {"connection popup, closed", PROGRAMS_TAB, [](Program&) {},
         [](Program&) { invoke("Actions", "Connect"); },
         [](Program& p, Mouse& m) {
             m.click_in("Connect to:");
             m.click_beside([&p] { return program_selector(p); });
             request_close_of_grab_holder(p);
         },
         program_selector},
        pad("number pad of TORQUE TARGET", &GuiPrgs::entry_tqtarg, true),
        pad("keyboard pad of DESCRIPTION", &GuiPrgs::entry_descr, false),
        {"the connection's question, answered No", PROGRAMS_TAB, [](Program& p) { p.ask_to_connect(); }, nullptr,
         [](Program& p, Mouse& m) {
             unit_answers(p);
             m.click_in("Connected");
             m.click_beside([&p] { return program_selector(p); });
             p.hands.press("Connected", "no");
         },
         program_selector},
        {"the download's progress popup, then Download completed!", PROGRAMS_TAB,
         [](Program& p) { p.connect_declining(); }, [](Program&) { invoke("Actions", "Download"); },
         [](Program& p, Mouse& m) {
             m.click_in_grab_holder();
             m.click_beside([&p] { return program_selector(p); });
             unit_downloads(p);
             p.hands.press("Info", "ok");
         },
         program_selector},
        {"comparison popup, closed", REPORTS_TAB,
         [](Program& p) {
             p.connect_declining();
             ASSERT_NO_FATAL_FAILURE(p.send_tightening(1));
             ASSERT_NO_FATAL_FAILURE(p.send_tightening(2));
             ASSERT_TRUE(p.pump_until([&] { return p.gui().table_obj->_permanent_rows.size() == 2; }));
         },
         [](Program& p) {
             // Both tightenings selected, Compare in the list's menu.
             const tk::Widget list = p.gui().table_obj->_table;
             list.call({"selection", "set", 0, "end"});
             tk::event_generate(list, "<<ListboxSelect>>");
             const Rect r = on_screen(list);
             tk::event_generate(list, "<ButtonPress-3>", {"-x", 4, "-y", 4, "-rootx", r.x + 4, "-rooty", r.y + 4});
             ASSERT_TRUE(p.gui().table_obj->popup_compare) << "the results' menu did not come up";
             const tk::Widget menu = p.gui().table_obj->popup_compare->_menu;
             tk::call({"::tk::MenuUnpost", menu});
             menu.call({"invoke", "Compare"});
         },
         [](Program& p, Mouse& m) {
             m.click_in_grab_holder();
             m.click_beside([&p] { return report_selector(p); });
             request_close_of_grab_holder(p);
         },
         report_selector},
        {"copy-paste popup, cancelled", PROGRAMS_TAB, [](Program&) {}, nullptr,
         [](Program& p, Mouse& m) {
             m.click_on([&p] { return p.gui().prgs_obj->btn_copy_paste; });
             m.click_in("Copy-Paste Program");
             m.click_beside([&p] { return program_selector(p); });
             press_button(p, "Copy-Paste Program", "Cancel");
         },
         program_selector},
    };
    return table;
}

void play(const Row& row) {
    Program p;
    const tk::test::FocusRecordWatch watch;
    Mouse m{p, {}};
    ASSERT_TRUE(m.pointer.ok()) << "no XTEST on the test's X server";
    // The pointer rests outside the program, as at the start of a session.
    m.pointer.click(tk::winfo_int("screenwidth", tk::Widget::root()) - 2,
                    tk::winfo_int("screenheight", tk::Widget::root()) - 2);
    p.gui().notebook.call({"select", row.tab});
    tk::test::pump();
    ASSERT_NO_FATAL_FAILURE(row.before(p));
    row.steps(p, m);
    list_drops_down(m, [&p, &row] { return row.cbox(p); });
    p.hands.end_program();
    p.run_steps(row.open ? std::function<void()>([&] { row.open(p); }) : nullptr);
    EXPECT_EQ(watch.gone_while_named(), std::vector<std::string>{})
        << "the toolkit's focus went on naming these windows after they were destroyed";
    p.app.reset();
}

TEST(FocusAfterPopups, AListDropsDownAfterEveryPopupThatWent) {
    run_rows_in_children(ROW_VARIABLE, rows(), [](const Row& row) { play(row); });
}

}  // namespace
