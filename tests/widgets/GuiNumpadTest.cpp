/*
 * Works the numeric pad key by key and checks the text, the writes to the caller's variable and
 * whether the pad stays open. Digits go into the variable as they are pressed, and limits are
 * applied only at OK, which writes the limit over a number outside them. Given a callback, OK
 * calls that and applies no limit. Escape and closing an open pad bring back the text it was
 * opened with. As each write is counted, the tables also fix which keys write nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Timer.h"
#include "tk/Var.h"
#include "widgets/GuiNumpad.h"

namespace {

// Compares the last part of each path, so just the keys listed in btns are found, whichever frame
// they sit in. After a miss the caller carries on with an empty Widget.
tk::Widget key(const GuiNumpad& pad, const std::string& name) {
    for (const auto& row : pad.btns)
        for (const auto& k : row)
            if (k.path().substr(k.path().rfind('.') + 1) == name) return k;
    ADD_FAILURE() << "no key " << name;
    return {};
}

// Text keys act at the press of any of the three buttons; picture keys are
// buttons worked through their command (release of the first button).
void press(const GuiNumpad& pad, const std::string& name, int button = 1) {
    tk::Widget k = key(pad, name);
    if (name == "del" || name == "esc" || name == "ok") {
        // The button acts on release while the pointer is over it.
        tk::event_generate(k, "<Enter>", {"-x", 2, "-y", 2});
        wtest::click(k, 1);
    } else {
        wtest::click(k, button);
    }
    tk::test::pump();
}

struct PadCase {
    const char* name;
    bool with_dot;
    std::optional<PadLimit> min_value;
    std::optional<PadLimit> max_value;
    const char* start;
    std::vector<std::string> keys;
    const char* text;
    bool open_after;
    int writes;  // to the caller's variable: its traces see each one
};

TEST(GuiNumpadTest, KeySequences) {
    // 10000 is above 9999, so OK adds a correcting write to the five digits: six. Without the dot
    // key a minimum of 2.7 is compared as 2: "2" passes with one write, but "1" is replaced by the
    // uncut "2.7". A second dot leaves "1." as it is and still counts as a write, while a disabled
    // dot writes nothing. The escape row goes "4.", "4", "49", "49." and back to "4.2": five
    // writes.
    const std::vector<PadCase> cases = {
        {"passcode within limits", false, 0, 9999, "", {"1", "2", "3", "4", "ok"}, "1234", false, 4},
        {"leading zeros stay", false, 0, 9999, "", {"0", "0", "7", "ok"}, "007", false, 3},
        {"equal to the maximum stays", false, 0, 9999, "", {"9", "9", "9", "9", "ok"}, "9999", false, 4},
        {"above the maximum", false, 0, 9999, "", {"1", "0", "0", "0", "0", "ok"}, "9999", false, 6},
        {"digits append to the text", false, {}, {}, "12", {"3", "4"}, "1234", true, 2},
        {"any number of digits", false, {}, {}, "", {"9", "9", "9", "9", "9", "9", "9", "9", "9", "9"}, "9999999999",
         true, 10},
        {"real maximum kept", true, 0, 12.5, "", {"1", "2", "dot", "5", "ok"}, "12.5", false, 4},
        {"real maximum exceeded", true, 0, 12.5, "", {"1", "2", "dot", "5", "1", "ok"}, "12.5", false, 6},
        {"below a minimum", true, 2.5, {}, "", {"1", "ok"}, "2.5", false, 2},
        {"fractional limit cut without the dot key", false, 2.7, {}, "", {"2", "ok"}, "2", false, 1},
        {"below a cut limit writes it as given", false, 2.7, {}, "", {"1", "ok"}, "2.7", false, 2},
        {"one dot only", true, {}, {}, "", {"1", "dot", "dot"}, "1.", true, 3},
        {"dot on empty text", true, {}, {}, "", {"dot"}, ".", true, 1},
        {"dot after existing dot", true, {}, {}, "3.1", {"dot", "4"}, "3.14", true, 2},
        {"dot disabled", false, {}, {}, "5", {"dot"}, "5", true, 0},
        {"delete", false, {}, {}, "123", {"del"}, "12", true, 1},
        {"delete on empty", false, {}, {}, "", {"del", "del"}, "", true, 0},
        {"escape restores", true, {}, {}, "4.2", {"del", "del", "9", "dot", "esc"}, "4.2", false, 5},
        {"OK on empty text stays open", false, 0, 9999, "", {"ok"}, "", true, 0},
        {"OK on a lone dot stays open", true, 0, 9999, "", {"dot", "ok"}, ".", true, 1},
    };
    for (const auto& c : cases) {
        tk::test::ErrorLines errors;
        tk::StringVar var(c.start);
        int writes = 0;
        var.on_write([&] { ++writes; });
        // The constructor takes the maximum before the minimum, while PadCase lists the minimum
        // first. Both have the same type, so a swap would compile.
        GuiNumpad pad(&var, c.with_dot, c.max_value, c.min_value);
        pad.open();
        ASSERT_TRUE(wtest::wait_viewable(pad.popup)) << c.name;
        for (const auto& k : c.keys)
            if (pad.is_open()) press(pad, k);
        EXPECT_EQ(var.get(), c.text) << c.name;
        EXPECT_EQ(pad.is_open(), c.open_after) << c.name;
        EXPECT_EQ(writes, c.writes) << c.name;
        // OK on text that is no number, here "" and ".", leaves the pad open and reports one error
        // line; the other rows must report none.
        const bool refused_ok = c.open_after && c.keys.back() == "ok";
        EXPECT_EQ(errors.lines().size(), refused_ok ? 1u : 0u) << c.name;
        if (pad.is_open()) pad.close();
        EXPECT_EQ(tk::grab_current(), "") << c.name;
    }
}

TEST(GuiNumpadTest, OkWithCallbackHandsOverTheEventAndAppliesNoLimit) {
    tk::StringVar var("");
    tk::Event opener;
    opener.widget = ".form.tolerance";
    std::vector<std::string> seen;
    // The maximum is 5, yet 77 stays, because with a callback the text is left to it; its "!" then
    // makes "77!". The opener event given here is the one the callback receives.
    GuiNumpad pad(&var, false, 5, 0, [&](const tk::Event& e) {
        seen.push_back(e.widget);
        var.set(var.get() + "!");
    }, opener, 30, 40);
    pad.open();
    ASSERT_TRUE(wtest::wait_viewable(pad.popup));
    press(pad, "7");
    press(pad, "7");
    press(pad, "ok");
    EXPECT_EQ(seen, std::vector<std::string>{".form.tolerance"});
    EXPECT_EQ(var.get(), "77!");
    EXPECT_FALSE(pad.is_open());

    // A failing callback leaves the pad open with the text it left.
    tk::test::ErrorLines errors;
    GuiNumpad failing(&var, false, {}, {}, [&](const tk::Event&) {
        var.set("bad");
        throw std::runtime_error("limit rule failed");
    });
    failing.open();
    ASSERT_TRUE(wtest::wait_viewable(failing.popup));
    // Invoked from a timer, so the callback's exception surfaces in the event loop, where the wait
    // below sees it as an error line, and not in the test body.
    tk::Timer t = tk::after(0, [&] { key(failing, "ok").call({"invoke"}); });
    EXPECT_TRUE(tk::test::pump_until([&] { return !errors.lines().empty(); }));
    EXPECT_TRUE(failing.is_open());
    EXPECT_EQ(var.get(), "bad");
    failing.close();
    // This pad was opened on "77!", so closing it brings that back over the callback's "bad".
    EXPECT_EQ(var.get(), "77!");
}

TEST(GuiNumpadTest, LayoutCloseBoxAndButtonsThatDoNothing) {
    tk::StringVar var("42");
    GuiNumpad pad(&var, false, {}, {}, {}, {}, 60, 70);
    pad.open(300, 400);
    ASSERT_TRUE(wtest::wait_viewable(pad.popup));
    EXPECT_EQ(pad._x, 300);
    EXPECT_EQ(tk::grab_current(), pad.popup.path());
    struct Pos {
        const char* name;
        const char* row;
        const char* column;
    };
    for (const Pos& p : {Pos{"1", "0", "0"}, Pos{"3", "0", "2"}, Pos{"del", "0", "3"}, Pos{"esc", "1", "3"},
                         Pos{"ok", "2", "3"}, Pos{"7", "2", "0"}, Pos{"dot", "3", "0"}, Pos{"0", "3", "1"}}) {
        tk::Widget k = key(pad, p.name);
        EXPECT_EQ(wtest::grid_info(k, "-row"), p.row) << p.name;
        EXPECT_EQ(wtest::grid_info(k, "-column"), p.column) << p.name;
        EXPECT_EQ(wtest::grid_info(k, "-sticky"), "nesw") << p.name;
    }
    EXPECT_EQ(key(pad, "dot").cget_str("-text"), ".");
    // Without with_dot the dot key keeps its place in the grid but is disabled; ttk's instate
    // answers 1 when the state holds.
    EXPECT_EQ(key(pad, "dot").call({"instate", "disabled"}).str(), "1");
    EXPECT_EQ(pad.special_btns_data.size(), 3u);
    EXPECT_EQ(key(pad, "ok").cget_str("-image"), pad.special_btns_data[2].image);

    // The wheel never types; the picture keys ignore other buttons.
    for (int b : {4, 5}) wtest::click(key(pad, "5"), b);
    for (int b : {2, 3}) wtest::click(key(pad, "ok"), b);
    EXPECT_EQ(var.get(), "42");
    EXPECT_TRUE(pad.is_open());

    // Any of the three buttons types a digit, at the press.
    tk::event_generate(key(pad, "1"), "<ButtonPress-3>");
    tk::event_generate(key(pad, "2"), "<ButtonPress-2>");
    tk::test::pump();
    // "42" plus 1 and 2 gives "4212"; the close box then discards both digits.
    EXPECT_EQ(var.get(), "4212");
    wtest::close_box(pad.popup);
    EXPECT_FALSE(pad.is_open());
    EXPECT_EQ(var.get(), "42");
}

}  // namespace
