/*
 * Runs ActualDisplay on a real Tk canvas and reads back what it drew. The fixture builds the
 * display in a host frame, finds its frame and canvas through Tk and waits for the first drawing.
 * The tests then send updates or sizes and compare the items, which come as outer panel, inner
 * panel and the text lines from top to bottom. Updates draw before they return, while size changes
 * need the event loop to run. The last test drives RoundedRect alone on a bare canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chart/ActualDisplay.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Functions.h"

namespace {

// A copy of one canvas item's state, so a test can keep it and compare it after a redraw has
// replaced the item.
struct Item {
    std::string type;
    std::string fill;
    std::string text;  // texts only
    std::string font;  // texts only
    std::vector<double> coords;
};

// The display as the main window builds it: a white host frame of its own.
class ActualDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = tk::Widget::create(tk::Widget::root(), "frame", {"-background", "white"});
        host.grid({"-row", 0, "-column", 0});
        disp = std::make_unique<ActualDisplay>(host);
        // The display's widgets are reached through Tk's list of children; at(0) throws if a level
        // has none.
        frame = tk::Widget(tk::call({"winfo", "children", host}).to_strings().at(0));
        cv = tk::Widget(tk::call({"winfo", "children", frame}).to_strings().at(0));
        ASSERT_TRUE(tk::test::pump_until([&] { return !items().empty(); })) << "first configure draws";
    }
    void TearDown() override {
        // The display goes first, while the widgets it draws on still exist.
        disp.reset();
        host.destroy();
    }

    // Every canvas item, bottom to top.
    std::vector<Item> items() const {
        std::vector<Item> out;
        for (const std::string& id : cv.call({"find", "all"}).to_strings()) {
            Item it;
            it.type = cv.call({"type", id}).str();
            it.fill = cv.call({"itemcget", id, "-fill"}).str();
            // Tk raises an error when a polygon is asked for -text or -font, so only text items
            // are.
            if (it.type == "text") {
                it.text = cv.call({"itemcget", id, "-text"}).str();
                it.font = cv.call({"itemcget", id, "-font"}).str();
            }
            for (const tk::Obj& c : cv.call({"coords", id}).to_list()) it.coords.push_back(c.to_double());
            out.push_back(it);
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Item& it : items())
            if (it.type == "text") out.push_back(it.text);
        return out;
    }
    // Makes the inner panel exactly h pixels high (the frame follows the canvas).
    void set_inner_height(int h) {
        // The panel lies 10 pixels inside the frame on each side, hence h + 20. Tk adds the
        // highlight border outside -height, so it is taken off here: h = 80 with a border of 1
        // asks for 98 and gives a frame of 100.
        const int hl = cv.cget("-highlightthickness").to_int();
        cv.configure({"-height", h + 20 - 2 * hl});
        ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("height", frame) == h + 20; }));
        // The frame can report its new height before the display has handled the resize; this lets
        // the redraw finish.
        tk::test::pump();
    }

    // The fixture creates and destroys host only; frame and cv name widgets that ActualDisplay
    // made.
    tk::Widget host, frame, cv;
    std::unique_ptr<ActualDisplay> disp;
};

TEST_F(ActualDisplayTest, FirstDrawingIsAWhitePanelWithActualAndTarget) {
    auto all = items();
    // Two panels and two lines: neither the mode nor the max peak takes an item until it is set.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].type, "polygon");
    EXPECT_EQ(all[1].type, "polygon");
    EXPECT_EQ(all[0].fill, "#ffffff");
    EXPECT_EQ(all[1].fill, "#ffffff");
    EXPECT_EQ(cv.call({"itemcget", cv.call({"find", "all"}).to_strings()[0], "-smooth"}).str(), "true");
    EXPECT_EQ(all[0].coords.size(), 40u) << "twenty points";
    // The outer panel keeps 5 pixels off the frame's edges, the inner one 5 more.
    const double W = tk::winfo_int("width", frame), H = tk::winfo_int("height", frame);
    // Each point takes two numbers. The last one, at 38 and 39, is the top left corner; the tenth,
    // at 18 and 19, is the bottom right.
    EXPECT_DOUBLE_EQ(all[0].coords[38], 5.0);
    EXPECT_DOUBLE_EQ(all[0].coords[39], 5.0);
    EXPECT_DOUBLE_EQ(all[0].coords[18], W - 5);
    EXPECT_DOUBLE_EQ(all[0].coords[19], H - 5);
    EXPECT_DOUBLE_EQ(all[1].coords[38], 10.0);

    EXPECT_EQ(all[2].text, "0.0  cNm");
    EXPECT_EQ(all[2].font, "Calibri 34 bold");
    EXPECT_EQ(all[2].fill, "#000000");
    EXPECT_EQ(all[3].text, "TARGET: 0.0 cNm");
    EXPECT_EQ(all[3].font, "Calibri 12 bold");
    EXPECT_DOUBLE_EQ(all[2].coords[0], W / 2) << "centred";

    // The canvas keeps its own width, held to the right; the frame fills its cell.
    auto grid = [](const tk::Widget& w, const char* opt) {
        // Tk answers with options and values in turn, so the loop steps by two.
        auto info = tk::call({"grid", "info", w}).to_strings();
        for (size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == opt) return info[i + 1];
        return std::string("?");
    };
    EXPECT_EQ(grid(frame, "-sticky"), "nesw");
    EXPECT_EQ(grid(cv, "-sticky"), "nes");
    EXPECT_EQ(cv.cget_str("-width"), "250");
    EXPECT_EQ(cv.cget_str("-height"), "150");
    EXPECT_EQ(cv.cget_str("-background"), "white");
    EXPECT_LT(all[2].coords[1], all[3].coords[1]) << "actual above target";
}

TEST_F(ActualDisplayTest, LinesFollowTheUpdates) {
    struct Row {
        const char* what;
        ActualDisplay::Update u;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"no arguments", {}, {"0.0  cNm", "TARGET: 0.0 cNm"}},
        {"integer actual", {.tq_actual = 0}, {"0  cNm", "TARGET: 0.0 cNm"}},
        {"target and unit", {.tq_actual = 12.35, .tq_targ = 250.0}, {"12.35  cNm", "TARGET: 250.0 cNm"}},
        {"mode on top", {.mode_str = "MODE: PEAK"}, {"MODE: PEAK", "12.35  cNm", "TARGET: 250.0 cNm"}},
        {"max peak 0.0 is a value",
         {.max_peak = 0.0},
         {"MODE: PEAK", "12.35  cNm", "TARGET: 250.0 cNm", "MAX PEAK: 0.00 cNm"}},
        {"max peak rounded, unit follows",
         {.unit_str = "Nm", .max_peak = 7},
         {"MODE: PEAK", "12.35  Nm", "TARGET: 250.0 Nm", "MAX PEAK: 7.00 Nm"}},
        {"peak kept, shown by no line",
         {.tq_peak = 99.0, .max_peak = 2.345},
         {"MODE: PEAK", "12.35  Nm", "TARGET: 250.0 Nm", "MAX PEAK: 2.35 Nm"}},
        {"hide wins over max peak",
         {.max_peak = 5.0, .hide_max_peak = true},
         {"MODE: PEAK", "12.35  Nm", "TARGET: 250.0 Nm"}},
        {"empty mode removes the line", {.mode_str = ""}, {"12.35  Nm", "TARGET: 250.0 Nm"}},
        {"max peak comes back", {.max_peak = 1.5}, {"12.35  Nm", "TARGET: 250.0 Nm", "MAX PEAK: 1.50 Nm"}},
        {"negative actual", {.tq_actual = -3.5}, {"-3.5  Nm", "TARGET: 250.0 Nm", "MAX PEAK: 1.50 Nm"}},
    };
    for (const Row& r : rows) {
        disp->update(r.u);  // redraws before it returns: no pumping
        EXPECT_EQ(texts(), r.lines) << r.what;
        // Two panels and at most four lines; more would mean that a redraw left old items behind.
        EXPECT_LE(items().size(), 6u) << r.what;
    }
}

// The over flag colours the max peak line alone. That line turns red, except on the red NOK panel,
// where it turns yellow to stay readable. Without the flag it takes the colour of the other lines.
TEST_F(ActualDisplayTest, StatusColoursPanelAndText) {
    struct Row {
        Status_e status;
        bool over;
        const char* outer;
        const char* inner;
        const char* text;
        const char* peak;
    };
    const std::vector<Row> rows = {
        {display::READY, false, "#ffffff", "#ffffff", "#000000", "#000000"},
        {display::READY, true, "#ffffff", "#ffffff", "#000000", "#d00000"},
        {display::TIGHTENING, true, "#ffffff", "#ffffff", "#000000", "#d00000"},
        {display::OK, false, "#1ba124", "#138a1b", "#ffffff", "#ffffff"},
        {display::OK, true, "#1ba124", "#138a1b", "#ffffff", "#d00000"},
        {display::NOK, false, "#F5677a", "#fc2626", "#ffffff", "#ffffff"},
        {display::NOK, true, "#F5677a", "#fc2626", "#ffffff", "#ffff00"},
        {display::UNKNOWN, false, "#ffffff", "#ffffff", "#ffffff", "#ffffff"},
        {static_cast<Status_e>(7), true, "#ffffff", "#ffffff", "#ffffff", "#d00000"},
    };
    // Mode and max peak are set once and persist, so every row draws all four lines and the max
    // peak is item 5.
    disp->update({.mode_str = "MODE: FIRST PEAK", .max_peak = 12.0});
    for (const Row& r : rows) {
        const std::string what = std::to_string(r.status) + (r.over ? " over" : "");
        disp->update({.status = r.status, .max_peak_over = r.over});
        auto all = items();
        // The count is asserted before the items are indexed, as a missing line would put the
        // reads below out of range.
        ASSERT_EQ(all.size(), 6u) << what;
        EXPECT_EQ(all[0].fill, r.outer) << what;
        EXPECT_EQ(all[1].fill, r.inner) << what;
        for (size_t i = 2; i < 5; ++i) EXPECT_EQ(all[i].fill, r.text) << what << " line " << i;
        EXPECT_EQ(all[5].fill, r.peak) << what;
    }
}

// The actual line ranges from 14 to 34 points while the others stay at 12. At a height of 70 the
// three small lines take 30.3 pixels and 23 points take 19.4, which leaves 20.3 for the five gaps;
// 24 points would leave only 19.4. At 60 and at 40 the lower limit holds.
TEST_F(ActualDisplayTest, ActualLineTakesTheLargestSizeThatFitsTheHeight) {
    // Point sizes become pixels through the screen's resolution, so the expected sizes hold at 96
    // dpi only.
    ASSERT_NEAR(tk::pixels_per_inch(cv), 96.0, 0.5) << "the test X server runs at 96 dpi";
    disp->update({.mode_str = "MODE: PEAK", .max_peak = 1.0});
    struct Row {
        int inner_h;
        const char* font;
    };
    // Four lines: three of 12 points and the minimum gaps leave the rest to the actual line.
    // The size follows the panel back up once it grows again.
    for (const Row& r : std::vector<Row>{{80, "Calibri 34 bold"},
                                         {70, "Calibri 23 bold"},
                                         {60, "Calibri 14 bold"},
                                         {40, "Calibri 14 bold"},
                                         {80, "Calibri 34 bold"}}) {
        set_inner_height(r.inner_h);
        auto all = items();
        ASSERT_EQ(all.size(), 6u) << r.inner_h;
        // Item 3 is the actual line, after two panels and the mode.
        EXPECT_EQ(all[3].font, r.font) << r.inner_h;
        for (size_t i = 3; i < all.size(); ++i)
            EXPECT_GT(all[i].coords[1], all[i - 1].coords[1]) << r.inner_h << ": lines go down in order";
    }
}

TEST_F(ActualDisplayTest, BaselinesShareTheFreeHeight) {
    disp->update({.max_peak = 1.0});
    set_inner_height(130);
    // With 96 pixels per inch the capitals of 34 and 12 points are 28.651
    // and 10.112 pixels high: gaps of 20.281 put the baselines here.
    const double top = 10;
    // The three lines take 28.651 + 2 x 10.112 = 48.875 of the 130 pixels, and the other 81.125
    // are shared by four gaps: above, between and below the lines. The first baseline is 20.281 +
    // 28.651 = 48.932, and each later one lies 20.281 + 10.112 further down. They count from the
    // inner panel's top edge, which is 10 on the canvas.
    const std::vector<double> baselines = {48.932, 79.325, 109.719};
    auto all = items();
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        std::string font = all[2 + i].font;
        const int descent = tk::font_metric(tk::Obj(font), "-descent");
        // The item's bottom sits one descent below the baseline.
        EXPECT_NEAR(all[2 + i].coords[1] - descent - top, baselines[i], 0.2) << i;
    }
}

// Proves the chosen size to be the largest that fits without naming it, since text widths depend
// on the installed font: the size itself must fit and one size larger must not.
TEST_F(ActualDisplayTest, WideActualTextShrinksToFitTheWidth) {
    const double inner_w = tk::winfo_int("width", frame) - 20;
    struct Row {
        double actual;
        const char* unit;
    };
    for (const Row& r : std::vector<Row>{{1234.56, "lbf.in"}, {1234567890123.25, "kgf.cm"}}) {
        disp->update({.tq_actual = r.actual, .unit_str = r.unit});
        auto all = items();
        const Item& actual = all.at(2);
        // The font reads like "Calibri 23 bold"; stoi starts after the first space and stops at
        // the next one.
        const int size = std::stoi(actual.font.substr(actual.font.find(' ') + 1));
        auto width = [&](int s) {
            return tk::font_measure(tk::Obj(std::vector<std::string>{"Calibri", std::to_string(s), "bold"}),
                                    actual.text);
        };
        // At the smallest size the text may be wider than the panel, so the fit is checked above
        // 14 only.
        if (size > 14) {
            EXPECT_LE(width(size), inner_w - 20) << actual.text;
        }
        if (size < 34) {
            EXPECT_GT(width(size + 1), inner_w - 20) << actual.text << " one size larger would fit";
        }
        // Both texts must be too wide for 34 points, or the test would not exercise the shrinking.
        EXPECT_LT(size, 34) << actual.text;
    }
    EXPECT_EQ(items().at(2).font, "Calibri 14 bold") << "nothing fits: the smallest size";
}

// A canvas never gives an id twice, so equal ids prove that no item was deleted and drawn again.
// Repeating the values already shown must not redraw, but an integer 0 in place of 0.0 changes the
// text and must.
TEST_F(ActualDisplayTest, AnUpdateThatChangesNothingLeavesTheCanvasAlone) {
    auto ids = [&] { return cv.call({"find", "all"}).to_strings(); };
    const auto before = ids();
    disp->update();
    disp->update({.tq_actual = 0.0, .status = display::READY});
    EXPECT_EQ(ids(), before);
    disp->update({.tq_actual = 0});
    EXPECT_NE(ids(), before) << "0 shows apart from 0.0";
    EXPECT_EQ(texts().at(0), "0  cNm");
}

TEST_F(ActualDisplayTest, UpdatesDrawWithoutRaisingEvents) {
    // A flood updates the display with every samples message: the drawing
    // runs at once, never through an event of the frame.
    int configures = 0;
    tk::Command count = tk::bind(frame, "<Configure>", [&](const tk::Event&) { ++configures; }, true, tk::NO_FIELDS);
    // The last pass sends 50 x 1.5 = 75.0, the value looked for below.
    for (int i = 1; i <= 50; ++i) disp->update({.tq_actual = i * 1.5, .status = display::TIGHTENING});
    const std::vector<std::string> shown = texts();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), std::string("75.0  cNm")) != shown.end())
        << "the last update is drawn before update returns";
    // Events still waiting would be delivered here, so the count covers those that the updates
    // queued as well.
    tk::test::pump();
    EXPECT_EQ(configures, 0);
}

TEST_F(ActualDisplayTest, ResizeRedrawsWithoutAnUpdate) {
    auto before = items();
    cv.configure({"-width", 400});
    // Unlike an update, a resize arrives as an event, so the test has to pump until the outer
    // panel has moved.
    ASSERT_TRUE(tk::test::pump_until([&] { return items().at(0).coords != before.at(0).coords; }));
    EXPECT_DOUBLE_EQ(items()[2].coords[0], tk::winfo_int("width", frame) / 2.0);
}

}  // namespace

namespace {

// With corners of 25, the box from 10,20 to 110,80 gets points at 10 + 25 = 35 and 110 - 25 = 85
// across, and at 45 and 55 down. These are doubled because a smoothed Tk polygon runs straight
// between doubled points; the corners are single, so the curve rounds them off.
TEST(RoundedRectTest, TwentyPointsAndAFillPerStatus) {
    auto cv = tk::Widget::create(tk::Widget::root(), "canvas");
    display::RoundedRect rect(0, 0, 10, 10, 25, {"red", "blue", "green"});
    // These coordinates replace the ones given to the constructor.
    rect.update_coordinates(10, 20, 110, 80);
    const std::string id = rect.draw(cv, display::TIGHTENING, std::vector<tk::Obj>{"-width", 3});
    std::vector<double> coords;
    for (const tk::Obj& c : cv.call({"coords", id}).to_list()) coords.push_back(c.to_double());
    const std::vector<double> expected = {35,  20, 35,  20, 85,  20, 85, 20, 110, 20, 110, 45, 110, 45,
                                          110, 55, 110, 55, 110, 80, 85, 80, 85,  80, 35,  80, 35,  80,
                                          10,  80, 10,  55, 10,  55, 10, 45, 10,  45, 10,  20};
    EXPECT_EQ(coords, expected);
    EXPECT_EQ(cv.call({"itemcget", id, "-fill"}).str(), "blue");
    EXPECT_EQ(cv.call({"itemcget", id, "-outline"}).str(), "lightgrey");
    EXPECT_EQ(cv.call({"itemcget", id, "-width"}).to_double(), 3.0) << "further options reach the polygon";

    struct Row {
        int status;
        const char* fill;
    };
    // The status is an index into the three fills, and an index outside them, negative ones
    // included, gives white.
    for (const Row& r : std::vector<Row>{{0, "red"}, {2, "green"}, {3, "#ffffff"}, {4, "#ffffff"}, {-1, "#ffffff"}}) {
        const std::string again = rect.draw(cv, r.status);
        EXPECT_EQ(cv.call({"itemcget", again, "-fill"}).str(), r.fill) << r.status;
        // The same rect draws again and again, so it has to delete its former polygon each time.
        EXPECT_EQ(cv.call({"find", "all"}).to_strings().size(), 1u) << "the previous polygon is gone";
    }
    cv.destroy();
}

}  // namespace
