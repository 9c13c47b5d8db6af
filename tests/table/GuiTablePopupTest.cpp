/*
 * Builds context menus with different sets of callbacks, reads their entries back from Tk and
 * invokes them, so the checks rest on what Tk holds. Each callback writes to a log, and that log
 * shows which entry ran, in what order and with which rows. A second test posts a menu on the
 * display, then checks its place, that no grab remains and that the widget lives exactly as long
 * as its object.
 */
#include "table/GuiTablePopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tk/TkTest.h"
#include "tk/Functions.h"

namespace {

// Tk answers "none" for the last index of an empty menu, which std::stoi would throw on, so that
// case returns first. Otherwise the answer is an index and not a count, hence the inclusive loop.
// The font of each entry is checked in passing.
std::vector<std::string> labels(const tk::Widget& menu) {
    std::vector<std::string> out;
    const std::string last = menu.call({"index", "end"}).str();
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i) {
        out.push_back(menu.call({"entrycget", i, "-label"}).str());
        EXPECT_EQ(menu.call({"entrycget", i, "-font"}).str(), "Calibri 12");
    }
    return out;
}

TEST(GuiTablePopup, EntriesFollowTheCallbacksAndHandOverTheData) {
    const ComparableRows rows = {{nullptr, "row a"}, {nullptr, "row b"}};
    struct Case {
        const char* name;
        bool compare;
        bool exporting;
        bool with_data;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"both", true, true, true, {"Compare", "Export timeseries"}},
        {"export only", false, true, true, {"Export timeseries"}},
        {"compare only", true, false, true, {"Compare"}},
        {"none", false, false, true, {}},
        {"no data: entries do nothing", true, true, false, {"Compare", "Export timeseries"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        // back() needs at least one row; the two rows used here log as "2 row b".
        GuiTablePopup::Callback record = [&](const ComparableRows& got) {
            calls.push_back(std::to_string(got.size()) + " " + got.back().second);
        };
        GuiTablePopup menu({.x = 50,
                            .y = 60,
                            .compare_cb = c.compare ? [&](const ComparableRows& got) {
                                calls.push_back("compare");
                                record(got);
                            } : GuiTablePopup::Callback{},
                            .data = c.with_data ? std::optional(rows) : std::nullopt,
                            .export_cb = c.exporting ? [&](const ComparableRows& got) {
                                calls.push_back("export");
                                record(got);
                            } : GuiTablePopup::Callback{}});
        EXPECT_EQ(menu._menu.cget_str("-tearoff"), "0") << c.name;
        EXPECT_EQ(menu._menu.parent().path(), ".") << c.name;
        const std::vector<std::string> got = labels(menu._menu);
        EXPECT_EQ(got, c.labels) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) menu._menu.call({"invoke", static_cast<int>(i)});
        std::vector<std::string> expected;
        // With both entries and data the log reads "compare", "2 row b", "export", "2 row b";
        // without data it must stay empty although the entries are still invoked.
        if (c.with_data) {
            for (const std::string& l : c.labels) {
                expected.push_back(l == "Compare" ? "compare" : "export");
                expected.push_back("2 row b");
            }
        }
        EXPECT_EQ(calls, expected) << c.name;
    }
}

TEST(GuiTablePopup, OpensAtThePointAndLeavesNoGrab) {
    int exported = 0;
    // An empty list still counts as data, unlike an absent one, so the export entry must call
    // back.
    GuiTablePopup menu({.x = 40, .y = 70, .data = ComparableRows{}, .export_cb = [&](const ComparableRows&) {
                            ++exported;
                        }});
    menu.open();
    tk::test::pump();
    EXPECT_EQ(tk::grab_current(), "");
    // The position is read only once the menu is mapped; before that Tk may not have placed it.
    EXPECT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("ismapped", menu._menu) == 1; }));
    EXPECT_NEAR(tk::winfo_int("rootx", menu._menu), 40, 2);
    EXPECT_NEAR(tk::winfo_int("rooty", menu._menu), 70, 2);
    menu._menu.call({"invoke", 0});
    EXPECT_EQ(exported, 1);
    menu._menu.call({"unpost"});
    std::string gone_path;
    {
        GuiTablePopup gone({});
        EXPECT_EQ(labels(gone._menu).size(), 0u);
        // The path is kept because the object can't be asked for it after its scope ends.
        gone_path = gone._menu.path();
    }
    EXPECT_FALSE(tk::Widget(gone_path).exists()) << "a menu replaced by the next right click goes with its object";
    EXPECT_TRUE(menu._menu.exists());
}

}  // namespace
