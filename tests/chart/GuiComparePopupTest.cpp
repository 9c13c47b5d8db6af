/*
 * Opens the comparison window on small hand-made measures and reads back its axes, its widgets and
 * Tk's input grab. Selected measures are passed in with their legend texts, the unit is set before
 * open, and open converts each curve into that unit and draws them all on one pair of axes. The
 * window shares ownership of the measures, so neither the caller's list nor the store has to
 * outlive it. Closing, by call or through the window manager, destroys the window and releases the
 * grab.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/GuiComparePopup.h"
#include "chart/MeasureStore.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"

namespace {

// Torques are stored as given, already in the measure's own unit, with no conversion on the way
// in. Indexes start at 1 and times at 0.0 in steps of 0.01; an empty list gives a measure without
// samples.
std::shared_ptr<Measure> measure(int id, Units_e unit, const std::vector<double>& torques) {
    auto m = std::make_shared<Measure>();
    m->set_id(id);
    m->unit = unit;
    for (std::size_t i = 0; i < torques.size(); ++i)
        m->append_sample(Sample{static_cast<std::int64_t>(i + 1), torques[i], 0.01 * static_cast<double>(i)});
    return m;
}

// Tk reports the geometry as WxH+X+Y. Cutting at the first plus drops the size, which depends on
// fonts and layout, and keeps the position that was asked for.
std::string position(const tk::Widget& top) {
    const std::string g = tk::wm({"geometry", top}).str();
    return g.substr(g.find('+'));
}

TEST(GuiComparePopupTest, CurvesInOneUnitUnderOneLegend) {
    MeasureStore store;
    MeasureRowPairs rows = {
        {measure(4, Units_e::CNM, {100, 250, 180}), "05   12/03/2026 10:00:01   first"},
        {measure(7, Units_e::NM, {1.5, 2.25}), "08   12/03/2026 10:01:07   second"},
        {measure(9, Units_e::CNM, {}), "10   12/03/2026 10:02:00   empty"},
    };
    GuiComparePopup cmp(120, 80, rows);
    cmp.set_unit(Units_e::NM);
    rows.clear();  // the window shares the measures: the selection may go
    cmp.open();
    // The window has to be on the screen before its position and grab are read.
    ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", cmp.popup) == 1; }));
    EXPECT_EQ(position(cmp.popup), "+120+80");
    EXPECT_EQ(tk::grab_current(), cmp.popup.path());

    const plot::Axes& ax = *cmp.ax;
    EXPECT_EQ(ax.title(), "TORQUE VS TIME");
    EXPECT_EQ(ax.xlabel(), "TIME [sec]");
    EXPECT_EQ(ax.ylabel(), "TORQUE [Nm]");
    EXPECT_TRUE(ax.has_legend());
    ASSERT_EQ(ax.lines().size(), 3u);
    const std::vector<std::string> labels = {"05   12/03/2026 10:00:01   first", "08   12/03/2026 10:01:07   second",
                                             "10   12/03/2026 10:02:00   empty"};
    // In Nm the first curve is divided by 100, 250 giving 2.5, while the second is already in Nm
    // and stays as it is. The empty measure still gets a line, so it keeps its place in the
    // legend.
    const std::vector<std::vector<double>> ys = {{1.0, 2.5, 1.8}, {1.5, 2.25}, {}};
    for (size_t i = 0; i < 3; ++i) {
        const plot::Line& l = *ax.lines()[i];
        EXPECT_EQ(l.label(), labels[i]) << i;
        EXPECT_EQ(l.y(), ys[i]) << i << ": converted into Nm";
        EXPECT_EQ(l.x().size(), ys[i].size()) << i;
        EXPECT_DOUBLE_EQ(l.width(), 0.9) << i;
    }
    EXPECT_NE(ax.lines()[0]->color(), ax.lines()[1]->color()) << "colours follow the style's cycle";

    // The widgets by name: the window holds a frame holding the figure's canvas.
    const auto frames = tk::call({"winfo", "children", cmp.popup}).to_strings();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(tk::call({"winfo", "class", frames[0]}).str(), "TFrame");
    EXPECT_EQ(tk::call({"winfo", "children", frames[0]}).to_strings(),
              std::vector<std::string>{cmp.cv->get_tk_widget().path()});

    // The window manager's close box gives the input back at once.
    tk::test::request_close(cmp.popup);
    EXPECT_FALSE(cmp.popup.exists());
    EXPECT_EQ(tk::grab_current(), "");
}

// A unit outside 0 to 4 falls back to cNm with a console message, while a unit never set gives cNm
// silently. The shown values follow from 100 cNm: 10.2 in kgf.cm, 8.85 in lbf.in and 141.6 in
// oz.in.
TEST(GuiComparePopupTest, CaptionNamesTheWindowUnit) {
    struct Row {
        std::optional<int> unit;
        const char* caption;
        double shown;    // the cNm curve's 100.0
        bool complains;  // one console line
    };
    const std::vector<Row> rows = {
        {std::nullopt, "TORQUE [cNm]", 100.0, false},
        {0, "TORQUE [cNm]", 100.0, false},
        {1, "TORQUE [Nm]", 1.0, false},
        {2, "TORQUE [kgf.cm]", 10.2, false},
        {3, "TORQUE [lbf.in]", 8.85, false},
        {4, "TORQUE [oz.in]", 141.6, false},
        {5, "TORQUE [cNm]", 100.0, true},
        {-1, "TORQUE [cNm]", 100.0, true},
    };
    for (const Row& r : rows) {
        const std::string what = r.unit ? std::to_string(*r.unit) : "none";
        GuiComparePopup cmp(20, 20, {{measure(0, Units_e::CNM, {100.0}), "a"}, {measure(1, Units_e::CNM, {}), "b"}});
        if (r.unit) cmp.set_unit(*r.unit);
        // The capture surrounds open alone, so the message has to come from there and not from
        // set_unit.
        testing::internal::CaptureStdout();
        cmp.open();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cmp.ax->ylabel(), r.caption) << what;
        EXPECT_DOUBLE_EQ(cmp.ax->lines()[0]->y()[0], r.shown) << what;
        EXPECT_EQ(out.empty(), !r.complains) << what << ": " << out;
        // Two measures are shown, yet a bad window unit is reported once and not for each curve.
        EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << what;
        cmp.close();
    }
}

// 200.0 of unknown unit is read as cNm and becomes 2.0 Nm, level with the second measure's own
// 2.0. The one console line must name the measure by its id.
TEST(GuiComparePopupTest, MeasureOfUnknownUnitCountsAsCentiNewtonMetres) {
    GuiComparePopup cmp(20, 20,
                        {{measure(3, Units_e::UNKNOWN, {200.0}), "odd"}, {measure(4, Units_e::NM, {2.0}), "nm"}});
    cmp.set_unit(Units_e::NM);
    testing::internal::CaptureStdout();
    cmp.open();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cmp.ax->lines()[0]->y(), std::vector<double>{2.0});
    EXPECT_EQ(cmp.ax->lines()[1]->y(), std::vector<double>{2.0});
    EXPECT_NE(out.find("measure 3"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    cmp.close();
}

TEST(GuiComparePopupTest, CloseClearsTheFigureAndReleasesTheGrab) {
    MeasureStore store;
    store.keep_measures_history(true);
    store.append_new_measure(0);
    store.save_samples(0, std::vector<Sample>{{1, 10.0, 0.0}, {2, 20.0, 0.01}});
    store.append_new_measure(1);
    store.save_samples(1, std::vector<Sample>{{1, 15.0, 0.0}});
    GuiComparePopup cmp(20, 20, {{store.find_measure(0), "r0"}, {store.find_measure(1), "r1"}});
    // Emptying the store before open shows that the window's own references keep the samples
    // alive.
    store.clean();  // all reports deleted: the window still has its curves
    cmp.open();
    EXPECT_EQ(cmp.ax->lines().at(0)->y(), (std::vector<double>{10.0, 20.0}));
    // The path is copied while the window exists, so that its absence can be checked by name after
    // close.
    const std::string top = cmp.popup.path();
    cmp.close();
    EXPECT_EQ(cmp.figure->axes(), nullptr) << "figure cleared";
    EXPECT_FALSE(tk::Widget(top).exists());
    EXPECT_EQ(tk::grab_current(), "");
}

}  // namespace
