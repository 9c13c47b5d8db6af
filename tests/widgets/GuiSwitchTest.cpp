/*
 * Drives GuiSwitch and GuiWdg on live Tk widgets and reads the outcome back from Tk through cget,
 * winfo, grid info and pack info. The fixture grids a new frame in the root for each test, and the
 * widgets under test are made inside it. The click test first waits until its switch is viewable,
 * then walks one table of steps in order, each step starting from the state the step before it
 * left. The switch's own fields are compared with what the label shows, so the two cannot drift
 * apart unnoticed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tmp/TestDir.h"
#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Error.h"
#include "widgets/GuiSwitch.h"
#include "widgets/GuiWdg.h"
#include "widgets/Pictures.h"

namespace {

// What an operator could tell about a switch at one moment, together with its isOn flag. A false
// on_picture says only that the label does not show the "on" picture, not which one it shows
// instead.
struct SwitchLook {
    bool on;
    std::string text;
    bool on_picture;
};

SwitchLook look(const GuiSwitch& sw) {
    // Pictures are compared by their Tk image name, not by their pixels.
    return {sw.isOn, sw._wdg.cget_str("-text"), sw._wdg.cget_str("-image") == sw.onImg.name()};
}

class GuiSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = tk::Widget::create(tk::Widget::root(), "ttk::frame");
        frame.grid({"-row", 0, "-column", 0});
    }
    // The test body's locals are gone by now; destroying the frame also takes whatever child
    // widgets Tk still has in it.
    void TearDown() override { frame.destroy(); }
    tk::Widget frame;
};

TEST_F(GuiSwitchTest, NewSwitchIsOffAndEnabledWithItsText) {
    GuiSwitch plain(7, frame);
    EXPECT_EQ(plain.id, 7);
    EXPECT_FALSE(plain.isOn);
    EXPECT_TRUE(plain.enabled);
    EXPECT_EQ(plain._wdg.cget_str("-image"), plain.offImg.name());
    EXPECT_EQ(plain._wdg.cget_str("-text"), "OFF");
    for (const auto& [option, value] : std::vector<std::pair<const char*, const char*>>{
             {"-font", "Calibri 11"}, {"-compound", "left"}, {"-anchor", "w"}, {"-background", "white"},
             {"-foreground", "black"}, {"-borderwidth", "0"}, {"-takefocus", "0"}})
        EXPECT_EQ(plain._wdg.cget_str(option), value) << option;
    // Tk gives an empty manager name for a widget that neither grid nor pack has placed.
    EXPECT_EQ(tk::call_str({"winfo", "manager", plain._wdg}), "") << "the caller places the label";

    GuiSwitch bare(8, frame, "");
    EXPECT_EQ(bare._wdg.cget_str("-text"), "");
    // Calling the handler directly needs no mapped window. The text given to the constructor is
    // only the starting text: the first toggle replaces it with "ON ", whose trailing blank makes
    // it as long as "OFF".
    bare._switch_func({});
    EXPECT_EQ(bare._wdg.cget_str("-text"), "ON ");
}

TEST_F(GuiSwitchTest, SequenceOfClicksForcesAndEnabling) {
    int calls = 0;
    std::vector<bool> state_at_call;
    // The callback refers to the switch still being built here, which works because it first runs
    // on a click, after construction has finished.
    GuiSwitch sw(1, frame, "OFF", [&] {
        ++calls;
        state_at_call.push_back(sw.isOn);
    });
    // The temporary GuiWdg places the switch's label and ends with this statement; the label has
    // to stay in place without it.
    GuiWdg(sw.id, sw._wdg).grid({.row = 0, .column = 0});
    ASSERT_TRUE(wtest::wait_viewable(sw._wdg));

    struct Step {
        const char* what;
        std::function<void()> act;
        SwitchLook expect;
        // A running total since the start of the test, not the calls of this step alone.
        int calls;
    };
    // The order matters, as no step resets the switch. Buttons 1, 2 and 3 toggle, while 4 and 5,
    // the wheel on X11, do not. Forcing changes the look even while disabled but never runs the
    // callback: the total stays at 3 from the middle click until the click after enabling makes it
    // 4.
    const std::vector<Step> steps = {
        {"left click", [&] { wtest::click(sw._wdg, 1); }, {true, "ON ", true}, 1},
        {"right click", [&] { wtest::click(sw._wdg, 3); }, {false, "OFF", false}, 2},
        {"middle click", [&] { wtest::click(sw._wdg, 2); }, {true, "ON ", true}, 3},
        {"wheel up", [&] { wtest::click(sw._wdg, 4); }, {true, "ON ", true}, 3},
        {"wheel down", [&] { wtest::click(sw._wdg, 5); }, {true, "ON ", true}, 3},
        {"disable", [&] { sw.set_enabled(false); }, {true, "ON ", true}, 3},
        {"click while disabled", [&] { wtest::click(sw._wdg, 1); }, {true, "ON ", true}, 3},
        {"force off while disabled", [&] { sw.force_switch(false); }, {false, "OFF", false}, 3},
        {"force on while disabled", [&] { sw.force_switch(true); }, {true, "ON ", true}, 3},
        {"enable", [&] { sw.set_enabled(true); }, {true, "ON ", true}, 3},
        {"click after enabling", [&] { wtest::click(sw._wdg, 1); }, {false, "OFF", false}, 4},
        {"force off when off", [&] { sw.force_switch(false); }, {false, "OFF", false}, 4},
    };
    for (const auto& s : steps) {
        s.act();
        SwitchLook got = look(sw);
        EXPECT_EQ(got.on, s.expect.on) << s.what;
        EXPECT_EQ(got.text, s.expect.text) << s.what;
        EXPECT_EQ(got.on_picture, s.expect.on_picture) << s.what;
        EXPECT_EQ(calls, s.calls) << s.what;
    }
    // A callback run before the toggle would have recorded false, true, false, true instead.
    EXPECT_EQ(state_at_call, (std::vector<bool>{true, false, true, false})) << "cmd runs after the toggle";
}

TEST_F(GuiSwitchTest, DisabledLookFollowsEnabled) {
    GuiSwitch sw(1, frame);
    sw.set_enabled(false);
    // The ttk state flag is asked for here, which the click test does not look at.
    EXPECT_EQ(sw._wdg.call({"instate", "disabled"}).str(), "1");
    sw.set_enabled(true);
    EXPECT_EQ(sw._wdg.call({"instate", "disabled"}).str(), "0");
}

TEST_F(GuiSwitchTest, PicturesComeWithTheProgramNotTheFolder) {
    auto empty = test_dir() / "nopictures";
    std::filesystem::create_directories(empty);
    wtest::InDir in(empty);
    GuiSwitch sw(1, frame);
    // The reference size comes from loading the same picture by name, so new artwork needs no
    // change here.
    EXPECT_EQ(sw.offImg.width(), load_picture("ToggleOff.PNG").width());
    EXPECT_EQ(sw.onImg.height(), load_picture("ToggleOn.PNG").height());
    EXPECT_EQ(sw._wdg.cget_str("-image"), sw.offImg.name());
    sw.force_switch(true);
    EXPECT_EQ(sw._wdg.cget_str("-image"), sw.onImg.name());
}

TEST_F(GuiSwitchTest, GridAndPackForwardOnlyTheirOptions) {
    GuiWdg w(3, tk::Widget::create(frame, "ttk::label", {"-text", "x"}));
    w.grid({.row = 1, .column = 2, .sticky = "w", .padx = 9, .pady = tk::Obj{4, 5}});
    EXPECT_EQ(wtest::grid_info(w._wdg, "-row"), "1");
    EXPECT_EQ(wtest::grid_info(w._wdg, "-column"), "2");
    EXPECT_EQ(wtest::grid_info(w._wdg, "-rowspan"), "1");
    EXPECT_EQ(wtest::grid_info(w._wdg, "-columnspan"), "1");
    EXPECT_EQ(wtest::grid_info(w._wdg, "-sticky"), "w");
    // The padding of 9 and the pair 4, 5 were passed to grid above, yet Tk reports its default 0:
    // GuiWdg::grid does not hand them on.
    EXPECT_EQ(wtest::grid_info(w._wdg, "-padx"), "0");
    EXPECT_EQ(wtest::grid_info(w._wdg, "-pady"), "0");

    tk::Widget box = tk::Widget::create(frame, "frame");
    GuiWdg p(4, tk::Widget::create(box, "ttk::label", {"-text", "y"}));
    p.pack({.side = "left", .fill = "x", .padx = 3});
    auto info = tk::call({"pack", "info", p._wdg}).to_strings();
    auto opt = [&](const std::string& o) {
        // Pack info is a flat list of option and value in turn, hence the step of two. An option
        // that is not listed gives "?", which equals none of the expected values.
        for (size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == o) return info[i + 1];
        return std::string("?");
    };
    EXPECT_EQ(opt("-side"), "top") << "side is never forwarded";
    EXPECT_EQ(opt("-fill"), "x");
    EXPECT_EQ(opt("-padx"), "3");

    // Tk itself rejects the sticky value, and its refusal must reach the caller as an exception.
    EXPECT_THROW(w.grid({.row = 0, .sticky = "bogus"}), tk::Error);
}

}  // namespace
