// The chart's picture, read from the plot layer's scene, and its menu as the
// operator uses it.
#include "chart/Chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/NumFormat.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "widgets/RecordingDialogs.h"

namespace {

// One horizontal line of the scene, cut down to what the expected tables compare. The y is in axis
// data units, so the same limit reads 100.0 in cNm and 1.0 in Nm.
struct Band {
    double y;
    plot::Rgba color;
    plot::LineStyle_e style;
};

// One text of the scene. The vertical alignment belongs to the comparison because it decides on
// which side of y the letters fall: a VA_TOP label hangs below its y, a VA_BOTTOM label stands
// above it.
struct Label {
    std::string text;
    double x, y;
    plot::VAlign_e va;
    plot::Rgba color;
};

// Keeps the scene's own order, so the tests compare by index and a change in drawing order fails
// them even when the same lines are present.
std::vector<Band> bands(const plot::Axes& ax) {
    std::vector<Band> out;
    for (const auto& h : ax.hlines()) out.push_back({h->y(), h->color(), h->style()});
    return out;
}

// The target's name is told from the other labels by its prefix, since it alone sits at the left
// edge; the tests use this to choose the expected x and alignment.
bool is_target_name(const plot::Text& t) { return t.text().starts_with("Torque Target: "); }

std::vector<Label> labels(const plot::Axes& ax) {
    std::vector<Label> out;
    for (const auto& t : ax.texts()) out.push_back({t->text(), t->x(), t->y(), t->va(), t->color()});
    return out;
}

// A fresh window for each chart, gone at the end of the test.
struct Window {
    // Tests declare the Window before their charts, and locals are destroyed in reverse order, so
    // a chart is gone before the toplevel it was built in.
    tk::Widget top = tk::Widget::create(tk::Widget::root(), "toplevel");
    ~Window() { top.destroy(); }
};

// Opens a measure the way the tests expect an acquisition to begin: unit first, then the new
// measure, then its target and limits. Limits and target are given in cNm whatever the unit, and
// the tolerance is a percentage of the target: 150 with 10 gives 165 and 135. Note the order of
// the arguments here, limits before target.
void start_acquisition(Chart& c, int id, int unit, double lo, double hi, double targ, double tol) {
    c.set_measure_unit(unit);
    c.keep_measures_history(true);
    c.append_new_measure(id);
    c.set_target_interval_data(targ, tol);
    c.set_limit_interval_data(lo, hi);
}

// Takes pairs of time and torque, while Sample is filled as index, torque, time. Torque is in cNm.
// The index is taken before the push, so it runs 1, 2, 3 and starts again at 1 in the next batch.
void samples(Chart& c, int id, std::vector<std::pair<double, double>> time_torque) {
    std::vector<Sample> batch;
    for (const auto& [t, tq] : time_torque) batch.push_back({static_cast<std::int64_t>(batch.size() + 1), tq, t});
    c.save_samples(id, batch);
}

// The first pass after a new acquisition clears the axes and draws limits, target and tolerance
// without needing a sample. The top of the view is the upper limit plus a tenth: 200 gives 220,
// and 2.0 Nm gives 2.2. In Nm the labels sit right on their lines, because the integer parts 1 and
// 2 shift down to 0.
TEST(Chart, ClearCycleDrawsTheBandsInTheChartUnit) {
    struct Row {
        int unit;
        std::vector<Band> bands;
        std::vector<Label> labels;
        double y_top;
        const char* caption;
    };
    using plot::LS_DASHED;
    using plot::LS_SOLID;
    const plot::Rgba red = plot::to_color("red"), green = plot::to_color("#219633"),
                     label_green = plot::to_color("green");
    const Row rows[] = {
        {Units_e::CNM,
         {{100.0, red, LS_SOLID},
          {200.0, red, LS_SOLID},
          {150.0, green, LS_DASHED},
          {165.0, green, LS_SOLID},
          {135.0, green, LS_SOLID}},
         {{"Torque Min: 100.0", 1, 97.0, plot::VA_TOP, red},
          {"Torque Max: 200.0", 1, 206.0, plot::VA_BOTTOM, red},
          {"Torque Target: 150.0", 0, 148.0, plot::VA_TOP, label_green},
          {"165.0", 1, 167.0, plot::VA_BOTTOM, label_green},
          {"135.0", 1, 133.0, plot::VA_TOP, label_green}},
         220.0,
         "TORQUE [cNm ]"},
        {Units_e::NM,
         {{1.0, red, LS_SOLID},
          {2.0, red, LS_SOLID},
          {1.5, green, LS_DASHED},
          {1.65, green, LS_SOLID},
          {1.35, green, LS_SOLID}},
         {{"Torque Min: 1.0", 1, 1.0, plot::VA_TOP, red},
          {"Torque Max: 2.0", 1, 2.0, plot::VA_BOTTOM, red},
          {"Torque Target: 1.5", 0, 1.5, plot::VA_TOP, label_green},
          {"1.65", 1, 1.65, plot::VA_BOTTOM, label_green},
          {"1.35", 1, 1.35, plot::VA_TOP, label_green}},
         2.2,
         "TORQUE [Nm ]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        Window w;
        Chart c(w.top);
        start_acquisition(c, 0, r.unit, 100.0, 200.0, 150.0, 10);
        c.update_chart();
        const auto got_bands = bands(*c.ax);
        // Stops the row here when the count differs, as the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(got_bands.size(), r.bands.size());
        for (std::size_t i = 0; i < r.bands.size(); ++i) {
            // Positions come out of unit and percentage arithmetic and are compared within a
            // tolerance; colour and style are exact.
            EXPECT_NEAR(got_bands[i].y, r.bands[i].y, 1e-9) << i;
            EXPECT_EQ(got_bands[i].color, r.bands[i].color) << i;
            EXPECT_EQ(got_bands[i].style, r.bands[i].style) << i;
        }
        const auto got_labels = labels(*c.ax);
        ASSERT_EQ(got_labels.size(), r.labels.size());
        for (std::size_t i = 0; i < r.labels.size(); ++i) {
            EXPECT_EQ(got_labels[i].text, r.labels[i].text);
            EXPECT_NEAR(got_labels[i].x, r.labels[i].x, 1e-9) << r.labels[i].text;
            EXPECT_NEAR(got_labels[i].y, r.labels[i].y, 1e-9) << r.labels[i].text;
            EXPECT_EQ(got_labels[i].va, r.labels[i].va) << r.labels[i].text;
            EXPECT_EQ(got_labels[i].color, r.labels[i].color) << r.labels[i].text;
        }
        // The target's name starts the time axis, every number ends it: apart
        // however narrow the band.
        for (const auto& t : c.ax->texts()) {
            EXPECT_EQ(t->family(), "serif");
            EXPECT_EQ(t->ha(), is_target_name(*t) ? plot::HA_LEFT : plot::HA_RIGHT) << t->text();
        }
        EXPECT_NEAR(c.ax->get_ylim().hi, r.y_top, 1e-9);
        EXPECT_EQ(c.ax->get_ylim().lo, 0.0);
        EXPECT_EQ(c.ax->get_xlim().lo, 0.0);
        EXPECT_EQ(c.ax->ylabel(), r.caption);
        EXPECT_EQ(c.ax->title(), "TORQUE VS TIME");
        EXPECT_EQ(c.ax->xlabel(), "TIME [sec]");
        // The measure keeps the program's values in cNm.
        const auto m = c.find_measure(0);
        EXPECT_EQ(m->y_lower_lim, 100.0);
        EXPECT_EQ(m->y_upper_lim, 200.0);
        EXPECT_EQ(m->y_target, 150.0);
        EXPECT_EQ(m->y_tol, 10.0);
    }
}

// A limit's label is moved by its integer part shifted right by 5, down for the minimum and up for
// the maximum: 320 gives 10 and lands on 310, 1000 gives 31 and lands on 1031. The three target
// labels share one offset, the target's integer part shifted right by 6: 640 gives 10, so 704 goes
// to 714 and 576 to 566.
TEST(Chart, LabelsStandOffTheirLinesByTheIntegerPartShifted) {
    struct Row {
        double lo, hi, targ, tol;
        std::vector<double> label_y;  // min, max, target, upper, lower tolerance
    };
    // The rows straddle the steps of the shift: 31.9 moves by 0 and 32.0 by 1, 63.9 by 0 and 64.0
    // by 1. With target 64 the lower tolerance line at 32 still moves by 1, which shows that the
    // offset comes from the target and not from the line's own value.
    const Row rows[] = {
        {31.9, 32.0, 63.9, 0, {31.9, 33.0, 63.9, 63.9, 63.9}},  // tolerance 0: all on the target
        {10.0, 64.0, 64.0, 50, {10.0, 66.0, 63.0, 97.0, 31.0}},
        {320.0, 1000.0, 640.0, 10, {310.0, 1031.0, 630.0, 714.0, 566.0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lo);
        Window w;
        Chart c(w.top);
        start_acquisition(c, 0, Units_e::CNM, r.lo, r.hi, r.targ, r.tol);
        c.update_chart();
        const auto got = labels(*c.ax);
        ASSERT_EQ(got.size(), r.label_y.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i].y, r.label_y[i], 1e-9) << got[i].text;
    }
}

// Here the passes come from the event loop instead of direct calls, so nothing is drawn until the
// loop runs.
TEST(Chart, TimerDrivenPasses) {
    Window w;
    Chart c(w.top);
    start_acquisition(c, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    samples(c, 0, {{0.0, 10.0}, {0.2, 40.0}});
    c.update_chart_auto(10);
    // Waits for the result, not for a number of passes: the curve must reach both samples before
    // the wait runs out.
    EXPECT_TRUE(tk::test::pump_until([&] { return c.line->y().size() == 2; }));
    EXPECT_EQ(c.get_peak_value(), 40.0);
}

// An axis grows when the curve goes beyond its end, and then to 1.25 times the value that did so:
// time 2.0 gives 2.5, torque 230 gives 287.5. The two axes grow independently, so the second row
// leaves y at 220 and the third leaves x at 1.
TEST(Chart, AxesGrowWithTheCurveAndLabelsFollowTheRightEdge) {
    struct Row {
        double last_time, peak;
        double x_top, y_top;
    };
    // After the clear cycle the view is 0..1 by 0..220 (limits 100 and 200).
    const Row rows[] = {
        {1.0, 220.0, 1.0, 220.0},  // on the edges: nothing grows
        {2.0, 150.0, 2.5, 220.0},
        {0.5, 230.0, 1.0, 287.5},
        {4.0, 400.0, 5.0, 500.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.last_time);
        Window w;
        Chart c(w.top);
        start_acquisition(c, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
        // This pass sets the starting view before the samples arrive; without it the growth would
        // have no known edges to start from.
        c.update_chart();
        // The peak lies in the middle and the last sample is half of it, so the peak and actual
        // values can't be mistaken for each other.
        samples(c, 0, {{0.0, 10.0}, {r.last_time / 2, r.peak}, {r.last_time, r.peak / 2}});
        c.update_chart();
        EXPECT_DOUBLE_EQ(c.ax->get_xlim().hi, r.x_top);
        EXPECT_DOUBLE_EQ(c.ax->get_ylim().hi, r.y_top);
        // The right-hand labels must move with the new end of the time axis, or they would be left
        // standing inside the picture.
        for (const auto& t : c.ax->texts()) EXPECT_DOUBLE_EQ(t->x(), is_target_name(*t) ? 0 : r.x_top) << t->text();
        EXPECT_EQ(c.get_peak_value(), r.peak);
        EXPECT_EQ(c.get_actual_value(), r.peak / 2);
    }
}

TEST(Chart, CurveGrowsByItsNewSamplesAndShowsEveryChange) {
    Window w;
    Chart c(w.top);
    start_acquisition(c, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    // Held on to so that later checks can tell whether the chart still extends this very line
    // object or has started another one.
    const auto line = c.line;
    EXPECT_TRUE(line->x().empty());
    samples(c, 0, {{0.0, 1.0}, {0.01, 2.0}});
    c.update_chart();
    samples(c, 0, {{0.02, 5.556}});
    c.update_chart();
    c.update_chart();  // nothing new: nothing changes
    const auto m = c.find_measure(0);
    EXPECT_EQ(line->x(), m->t_list());
    EXPECT_EQ(line->y(), m->y_list());
    // The actual value is rounded to two decimals, 5.556 to 5.56.
    EXPECT_EQ(c.get_actual_value(), 5.56);

    // The unit's peak replaces the peak sample: the curve shows it.
    m->substitute_sample({3, 4.0, 0.02}, m->get_max_idx());
    c.update_chart();
    EXPECT_EQ(line->y(), (std::vector<double>{1.0, 2.0, 4.0}));
    EXPECT_EQ(c.get_peak_value(), 4.0);
    EXPECT_EQ(c.line, line);
    // Comparing the addresses proves that line and measure share one buffer, which equal contents
    // alone would not show.
    EXPECT_EQ(line->y().data(), m->y_list().data()) << "a completed curve is held once, not copied";
    // A sample after that: the measure and the curve each hold it, the curve
    // stays the measure's.
    samples(c, 0, {{0.025, 3.0}});
    c.update_chart();
    EXPECT_EQ(m->y_list(), (std::vector<double>{1.0, 2.0, 4.0, 3.0}));
    EXPECT_EQ(line->y(), m->y_list());
    EXPECT_EQ(line->x(), m->t_list());

    // The next acquisition starts a new, empty curve; until its first sample
    // the previous values stay.
    start_acquisition(c, 1, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    // The old line is still held here, so the new one can't reuse its address and the comparison
    // means something.
    EXPECT_NE(c.line, line);
    EXPECT_TRUE(c.line->x().empty());
    EXPECT_EQ(c.get_peak_value(), 4.0);
    samples(c, 1, {{0.0, 7.0}});
    // Measure 0 is still stored and takes the late sample, but the view belongs to measure 1. The
    // curve must therefore stay at 7.0 while 9.0 ends up in the older measure.
    samples(c, 0, {{0.03, 9.0}});  // a late batch of the previous tightening
    c.update_chart();
    EXPECT_EQ(c.line->y(), std::vector<double>{7.0});
    EXPECT_EQ(c.find_measure(0)->y_list().back(), 9.0);
}

// Which measure is live depends on the order in which they were opened, so ids 5 and then 3 are
// used: picking the highest id would give the wrong curve.
TEST(Chart, TheLiveViewFollowsTheMeasureReceivingSamplesWhateverItsId) {
    Window w;
    Chart c(w.top);
    start_acquisition(c, 5, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    samples(c, 5, {{0.0, 50.0}, {0.01, 60.0}});
    c.update_chart();
    // A lower id opened after it (a tightening whose result never came,
    // started afresh): the view shows that one, not the highest id.
    start_acquisition(c, 3, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    samples(c, 3, {{0.0, 7.0}, {0.01, 8.25}});
    c.update_chart();
    EXPECT_EQ(c.get_curr_measure_id(), 3);
    EXPECT_EQ(c.line->y(), (std::vector<double>{7.0, 8.25}));
    EXPECT_EQ(c.get_actual_value(), 8.25);
    EXPECT_EQ(c.get_peak_value(), 8.25);
    // Going over to another measure leaves the samples of the earlier one as they were.
    EXPECT_EQ(c.find_measure(5)->y_list(), (std::vector<double>{50.0, 60.0}));
    // The measure under way withdrawn: nothing else is shown in its place.
    c.remove_measure(3);
    // Two passes, so that a pass following the one that notices the removal also gets its chance
    // to pick up measure 5, which is still stored with two samples.
    c.update_chart();
    c.update_chart();
    EXPECT_TRUE(c.line->y().empty());
}

// Samples, limits and tolerance lines are converted at full precision, and rounding happens in the
// label text alone. In lbf.in the target is 80.25 * 0.0885 = 7.102125, its upper tolerance
// 7.31518875, and the label reads 7.32. Rounding the target to 7.1 first would put that line at
// 7.313.
TEST(Chart, SamplesBandsAndLimitsKeepTheirPrecisionInEveryUnit) {
    // Target 80.25 cNm, 3 %: the unit's own limits are 82.6575 and 77.8425,
    // which its header shows as 0.83 and 0.78 Nm; the band agrees with them.
    struct Row {
        int unit;
        double sample;              // of 16.054 cNm
        std::vector<double> bands;  // lower, upper limit, target, upper, lower tolerance
        std::vector<std::string> texts;
    } rows[] = {
        {Units_e::CNM,
         16.054,
         {70.0, 90.5, 80.25, 82.6575, 77.8425},
         {"Torque Min: 70.0", "Torque Max: 90.5", "Torque Target: 80.25", "82.66", "77.84"}},
        {Units_e::NM,
         0.16054,
         {0.7, 0.905, 0.8025, 0.826575, 0.778425},
         {"Torque Min: 0.7", "Torque Max: 0.91", "Torque Target: 0.8", "0.83", "0.78"}},
        {Units_e::LBFIN,
         1.420779,
         {6.195, 8.009250, 7.102125, 7.31518875, 6.88906125},
         {"Torque Min: 6.2", "Torque Max: 8.01", "Torque Target: 7.1", "7.32", "6.89"}},
        {Units_e::OZIN,
         22.732464,
         {99.12, 128.148, 113.634, 117.04302, 110.22498},
         {"Torque Min: 99.12", "Torque Max: 128.15", "Torque Target: 113.63", "117.04", "110.22"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(UNITS_AS_STRINGS[static_cast<std::size_t>(r.unit)]);
        Window w;
        Chart live(w.top);
        // Placed in the second grid column because both charts share one window.
        Chart report(w.top, {.col = 1});
        start_acquisition(live, 0, r.unit, 70.0, 90.5, 80.25, 3);
        samples(live, 0, {{0.0, 16.054}});
        live.update_chart();
        // The first pass starts the new picture, the second is an ordinary one, so the comparison
        // is made on a settled view.
        live.update_chart();
        // Compared without a tolerance: the stored sample must be the very double written in the
        // table, for instance 0.16054 for 16.054 cNm.
        EXPECT_EQ(live.find_measure(0)->y_list(), std::vector<double>{r.sample}) << "exact to the last digit";
        EXPECT_EQ(format_real_short(live.find_measure(0)->y_list()[0]), format_real_short(r.sample));
        report.plot_measure(live.find_measure(0).get());
        for (const Chart* c : {&live, &report}) {
            std::vector<double> ys;
            for (const auto& b : bands(*c->ax)) ys.push_back(b.y);
            ASSERT_EQ(ys.size(), 5u);
            // The report chart draws its tolerance band first.
            if (c == &report) std::rotate(ys.begin(), ys.begin() + 3, ys.end());
            for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], r.bands[i], 1e-9) << i;
            std::vector<std::string> texts;
            for (const auto& l : labels(*c->ax)) texts.push_back(l.text);
            if (c == &report) std::rotate(texts.begin(), texts.begin() + 3, texts.end());
            EXPECT_EQ(texts, r.texts);
        }
    }
}

// Hiding asks for one clear pass and then keeps samples off the view until another acquisition
// starts. The clear count shows that the following passes don't wipe the axes again, and the
// values read last stay available meanwhile.
TEST(Chart, HiddenAfterAResetUntilTheNextAcquisition) {
    Window w;
    Chart c(w.top);
    start_acquisition(c, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    samples(c, 0, {{0.0, 50.0}, {0.5, 60.0}});
    c.update_chart();
    EXPECT_EQ(c.line->y().size(), 2u);

    c.remove_last_measure();
    c.hide_until_new_measure();
    const auto clears = c.ax->clear_count();
    c.update_chart();  // the one clear cycle: bands, no curve
    EXPECT_EQ(c.ax->clear_count(), clears + 1);
    EXPECT_TRUE(c.line->y().empty());
    EXPECT_EQ(c.ax->hlines().size(), 5u);
    // Hiding after the start of an acquisition hides that one too: its sample 70.0 must not reach
    // the curve.
    start_acquisition(c, 9, Units_e::CNM, 100.0, 200.0, 150.0, 10);  // hidden ends here ...
    c.hide_until_new_measure();                                      // ... and starts again
    c.update_chart();
    samples(c, 9, {{0.0, 70.0}});
    // Several passes add a single clear to the count, two in all since it was taken, so a hidden
    // chart isn't cleared again on every pass.
    for (int i = 0; i < 3; ++i) c.update_chart();
    EXPECT_EQ(c.ax->clear_count(), clears + 2);
    EXPECT_TRUE(c.line->y().empty());
    // Still the last value of measure 0; neither its removal nor the hidden sample 70.0 has
    // changed it.
    EXPECT_EQ(c.get_actual_value(), 60.0);

    start_acquisition(c, 10, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    samples(c, 10, {{0.0, 80.0}});
    c.update_chart();
    EXPECT_EQ(c.line->y(), std::vector<double>{80.0});
    // Hidden with nothing removed: the view still starts afresh, empty.
    const auto shown_clears = c.ax->clear_count();
    c.hide_until_new_measure();
    c.update_chart();
    EXPECT_EQ(c.ax->clear_count(), shown_clears + 1);
    EXPECT_TRUE(c.line->y().empty());
    start_acquisition(c, 11, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    c.update_chart();
    samples(c, 11, {{0.0, 90.0}});
    c.update_chart();
    EXPECT_EQ(c.line->y(), std::vector<double>{90.0});

    // Deleting everything empties the view; free-run acquisitions draw no bands.
    c.clean();
    c.update_chart();
    EXPECT_TRUE(c.ax->hlines().empty());
    EXPECT_EQ(c.get_actual_value(), 0.0);
    // Written out because start_acquisition always keeps the history and always passes numbers.
    // Here the target and limits are absent, which is what leaves the axes without lines and
    // labels.
    c.set_measure_unit(Units_e::CNM);
    c.keep_measures_history(false);
    c.append_new_measure(0);
    c.set_target_interval_data(std::nullopt, std::nullopt);
    c.set_limit_interval_data(std::nullopt, std::nullopt);
    c.update_chart();
    samples(c, 0, {{0.0, 3.0}, {0.1, 2.0}});
    c.update_chart();
    EXPECT_TRUE(c.ax->hlines().empty());
    EXPECT_TRUE(c.ax->texts().empty());
    EXPECT_EQ(c.line->y(), (std::vector<double>{3.0, 2.0}));
    EXPECT_EQ(c.get_peak_value(), 3.0);
    // With the history off the acquisition is drawn live but isn't listed among the stored
    // measures.
    EXPECT_TRUE(c.measures().empty());
}

// The menu the canvas opened, found as the operator's click made it.
tk::Widget menu_of(const Chart& c) {
    // Searches the canvas's direct children by Tk class, so the test needs no access to the menu
    // through the chart. With no menu there yet, the result is an invalid widget.
    for (const std::string& child : tk::winfo("children", c.cv->get_tk_widget()).to_strings())
        if (tk::winfo("class", tk::Widget(child)).str() == "Menu") return tk::Widget(child);
    return {};
}

// Sends press and release pairs at one fixed point of the canvas. Two in a row with no pause count
// as a double click, and the pump afterwards lets the handlers finish their work.
void click(const Chart& c, int button, int times) {
    for (int i = 0; i < times; ++i) {
        const std::string b = std::to_string(button);
        tk::event_generate(c.cv->get_tk_widget(), "<ButtonPress-" + b + ">", {"-x", 30, "-y", 40});
        tk::event_generate(c.cv->get_tk_widget(), "<ButtonRelease-" + b + ">", {"-x", 30, "-y", 40});
    }
    tk::test::pump();
}

// Runs an entry by its label. Tk's invoke executes the entry but leaves a posted menu on the
// screen, hence the separate unpost before the next step.
void choose(const tk::Widget& menu, const std::string& label) {
    menu.call({"invoke", label});
    menu.call({"unpost"});
    tk::test::pump();
}

TEST(Chart, MenuEntriesDriveTheNavigation) {
    Window w;
    RecordingDialogs dialogs;
    Chart c(w.top, {.dialogs = &dialogs});
    // Lets Tk lay out the canvas first, so that the events below fall on a widget with its real
    // size.
    tk::update();
    auto& nav = c.cv->toolbar();
    EXPECT_EQ(nav.mode(), plot::NAV_ZOOM);  // zoom is on from the start

    click(c, 3, 1);
    const tk::Widget menu = menu_of(c);
    ASSERT_TRUE(menu.valid());
    EXPECT_EQ(menu.cget_str("-tearoff"), "0");
    std::vector<std::string> entries;
    // Tk's "end" is the index of the last entry, not a count, so the loop includes it: six entries
    // give 5. With tear-off disabled, index 0 is the first real entry.
    for (int i = 0; i <= menu.call({"index", "end"}).to_int(); ++i) {
        entries.push_back(menu.call({"entrycget", i, "-label"}).str());
        EXPECT_EQ(menu.call({"entrycget", i, "-font"}).str(), "Calibri 12");
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Home", "Back", "Forward", "Move", "Zoom", "Save"}));

    // Choosing the mode that is already on switches it off, which is why this ends in NAV_NONE;
    // choosing Move and then Zoom further down changes directly from one mode to the other.
    choose(menu, "Zoom");
    EXPECT_EQ(nav.mode(), plot::NAV_NONE);
    click(c, 1, 2);               // a double click
    EXPECT_EQ(menu_of(c), menu);  // the same menu, not a second one
    EXPECT_EQ(tk::winfo("children", c.cv->get_tk_widget()).to_strings().size(), 1u);
    choose(menu, "Move");
    EXPECT_EQ(nav.mode(), plot::NAV_PAN);

    // A zoom drag, then Back, Forward and Home through the view history.
    choose(menu, "Zoom");
    EXPECT_EQ(nav.mode(), plot::NAV_ZOOM);
    // Gives the drag a known starting view, which Back and Home are later expected to restore.
    c.ax->set_xlim(0, 10);
    c.ax->set_ylim(0, 100);
    tk::update();
    const plot::Limits first = c.ax->get_xlim();
    const tk::Widget canvas = c.cv->get_tk_widget();
    tk::event_generate(canvas, "<ButtonPress-1>", {"-x", 200, "-y", 150});
    // A generated motion has no real button held down, so the button state is passed along to make
    // it part of a drag.
    tk::event_generate(canvas, "<Motion>", {"-x", 300, "-y", 250, "-state", 256});
    tk::event_generate(canvas, "<ButtonRelease-1>", {"-x", 400, "-y", 300});
    tk::test::pump();
    const plot::Limits zoomed = c.ax->get_xlim();
    // If the drag had changed nothing, the Back, Forward and Home checks would all pass without
    // proving anything.
    ASSERT_NE(zoomed, first);
    choose(menu, "Back");
    EXPECT_EQ(c.ax->get_xlim(), first);
    choose(menu, "Forward");
    EXPECT_EQ(c.ax->get_xlim(), zoomed);
    choose(menu, "Home");
    EXPECT_EQ(c.ax->get_xlim(), first);

    // Save asks the injected dialog; cancelling saves nothing.
    choose(menu, "Save");
    ASSERT_EQ(dialogs.of_kind(DLG_SAVE_FILE).size(), 1u);
    EXPECT_EQ(dialogs.of_kind(DLG_SAVE_FILE)[0].file.title, "Save the figure");
    EXPECT_TRUE(dialogs.of_kind(DLG_MESSAGE).empty());
}

// The chart lives in an inner block while the window stays open, so the empty list at the end is
// due to the chart's own destruction and not to the toplevel's.
TEST(Chart, ADroppedChartTakesItsWindowsAndMenuWithIt) {
    Window w;
    {
        Chart c(w.top);
        click(c, 3, 1);
        // The menu is taken down before the chart goes, so no posted menu is still holding the
        // input.
        menu_of(c).call({"unpost"});
        EXPECT_EQ(tk::winfo("children", w.top).to_strings().size(), 1u);
    }
    tk::test::pump();
    EXPECT_TRUE(tk::winfo("children", w.top).to_strings().empty());
}

// A finished measure is drawn in the unit it was recorded in. The y axis ends at 1.25 times the
// larger of peak and upper limit: 200 gives 250, 230 gives 287.5, and 2.0 Nm gives 2.5. The time
// axis ends at 1.25 times the last time, or at 1.0 for an empty measure.
TEST(Chart, FinishedMeasureIsPlottedInItsOwnUnit) {
    struct Row {
        const char* name;
        int unit;
        std::vector<std::pair<double, double>> curve;
        double x_top, y_top;
        std::vector<double> bands;  // target, upper, lower tolerance, lower and upper limit
        const char* caption;
    };
    const Row rows[] = {
        {"cNm, peak under the limit",
         Units_e::CNM,
         {{0.0, 0.0}, {1.0, 150.0}, {2.0, 20.0}},
         2.5,
         250.0,
         {150.0, 165.0, 135.0, 100.0, 200.0},
         "TORQUE [cNm ]"},
        {"cNm, peak over the limit",
         Units_e::CNM,
         {{0.0, 0.0}, {1.0, 230.0}, {2.0, 20.0}},
         2.5,
         287.5,
         {150.0, 165.0, 135.0, 100.0, 200.0},
         "TORQUE [cNm ]"},
        {"recorded in Nm",
         Units_e::NM,
         {{0.0, 0.0}, {1.0, 150.0}, {2.0, 20.0}},
         2.5,
         2.5,
         {1.5, 1.65, 1.35, 1.0, 2.0},
         "TORQUE [Nm ]"},
        {"empty", Units_e::CNM, {}, 1.0, 250.0, {150.0, 165.0, 135.0, 100.0, 200.0}, "TORQUE [cNm ]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Window w;
        Chart live(w.top);
        Chart report(w.top, {.col = 1});
        start_acquisition(live, 3, r.unit, 100.0, 200.0, 150.0, 10);
        samples(live, 3, r.curve);
        // A later acquisition in another unit does not change how this one is drawn.
        report.set_measure_unit(r.unit == Units_e::NM ? Units_e::CNM : Units_e::NM);
        // plot_measure writes to the console; capturing it keeps that out of the test's output.
        testing::internal::CaptureStdout();
        report.plot_measure(live.find_measure(3).get());
        // Plotting twice must replace the picture: the counts of five bands and one curve below
        // would double if the second call merely added to it.
        report.plot_measure(live.find_measure(3).get());  // the same picture again
        testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(report.ax->get_xlim().hi, r.x_top);
        EXPECT_DOUBLE_EQ(report.ax->get_ylim().hi, r.y_top);
        EXPECT_EQ(report.ax->ylabel(), r.caption);
        const auto got = bands(*report.ax);
        ASSERT_EQ(got.size(), r.bands.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i].y, r.bands[i], 1e-9) << i;
        for (const auto& t : report.ax->texts()) {
            EXPECT_DOUBLE_EQ(t->x(), is_target_name(*t) ? 0 : r.x_top) << t->text();
            EXPECT_EQ(t->ha(), is_target_name(*t) ? plot::HA_LEFT : plot::HA_RIGHT) << t->text();
        }
        ASSERT_EQ(report.ax->lines().size(), 1u);
        EXPECT_EQ(report.ax->lines()[0]->y(), live.find_measure(3)->y_list());
        EXPECT_EQ(report.ax->lines()[0]->color(), plot::to_color("#5a9ced"));
    }
}

TEST(Chart, MeasurePlotCaptionsAndLookups) {
    Window w;
    Chart c(w.top);
    start_acquisition(c, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    samples(c, 0, {{0.0, 10.0}, {1.0, 120.0}});
    testing::internal::CaptureStdout();
    c.plot_measure(c.find_measure(0).get(), std::array<double, 4>{1.5, 1.25, 120.0, 0.5});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "120.0\n");
    std::vector<std::string> captions;
    // The statistics are placed in axes coordinates, which separates them from the limit and
    // target labels.
    for (const auto& t : c.ax->texts())
        if (t->coords() == plot::COORDS_AXES) {
            captions.push_back(t->text());
            EXPECT_EQ(t->color(), plot::to_color("dimgray"));
            // The caption is already in the list at this point, hence the minus one: the heights
            // run 0.95, 0.90, 0.85, 0.80.
            EXPECT_NEAR(t->y(), 0.95 - 0.05 * static_cast<double>(captions.size() - 1), 1e-12);
        }
    EXPECT_EQ(captions, (std::vector<std::string>{"CM:  1.5", "CMK: 1.25", "AVG: 120.0", "STD: 0.5"}));

    const auto clears = c.ax->clear_count();
    // A null measure, a negative id and an id that isn't stored must each leave the current
    // picture alone, which the unchanged clear count shows.
    c.plot_measure(nullptr);
    c.plot_measure_from_id(-1);
    c.plot_measure_from_id(1);
    EXPECT_EQ(c.ax->clear_count(), clears);
    testing::internal::CaptureStdout();
    // Id 0 is valid, so a lookup that took zero for "none" would fail here. Plotted without
    // statistics, the measure also loses the captions of the previous plot.
    c.plot_measure_from_id(0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.ax->clear_count(), clears + 1);
    EXPECT_TRUE(std::none_of(c.ax->texts().begin(), c.ax->texts().end(),
                             [](const auto& t) { return t->coords() == plot::COORDS_AXES; }));
}

TEST(Chart, ValuePanelsOnlyWhenAsked) {
    Window w;
    Chart plain(w.top);
    Chart with_values(w.top, {.col = 1, .show_actuals = true});
    EXPECT_EQ(tk::winfo("children", plain.container).to_strings().size(), 2u);  // canvas, hidden toolbar frame
    EXPECT_FALSE(plain.curr_values_container.valid());
    // Grid reports its options as one flat list of names and values, so the search goes in steps
    // of two. A widget without the option gives "?", which matches neither expected value.
    const auto padx = [](const tk::Widget& w) {
        const auto info = tk::call({"grid", "info", w}).to_strings();
        for (std::size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == "-padx") return info[i + 1];
        return std::string("?");
    };
    EXPECT_EQ(padx(plain.cv->get_tk_widget()), "0");
    EXPECT_EQ(padx(with_values.cv->get_tk_widget()), "0 100");

    struct Row {
        std::string text;
        std::optional<bool> ok;
        const char* style;
        const char* background;
    };
    // Ready comes again after NOK, to show that the neutral style returns and the red doesn't
    // stick.
    const Row rows[] = {
        {"Ready", std::nullopt, "Tight.TLabel", "#408ef5"},
        {"OK", true, "Ok.TLabel", "#33db09"},
        {"NOK", false, "NOk.TLabel", "#ed1a30"},
        {"Ready", std::nullopt, "Tight.TLabel", "#408ef5"},
    };
    EXPECT_EQ(with_values.lbl_curr_tq.cget_str("-text"), "Actual ");
    EXPECT_EQ(with_values.lbl_peak_tq.cget_str("-text"), "Peak ");
    EXPECT_EQ(with_values.lbl_status.cget_str("-text"), "Status ");
    // These are the texts before any acquisition; they give way to measured values once samples
    // are drawn.
    EXPECT_EQ(with_values._textvar_tqval.get(), "0.00");
    EXPECT_EQ(with_values._textvar_peak_tqval.get(), "100.00");
    EXPECT_EQ(with_values._textvar_status_val.get(), "Ready");
    for (const Row& r : rows) {
        with_values.set_status_value(r.text, r.ok);
        // The same call on a chart whose panels were never created must simply pass.
        plain.set_status_value(r.text, r.ok);
        EXPECT_EQ(with_values._textvar_status_val.get(), r.text);
        EXPECT_EQ(with_values.lbl_status_val.cget_str("-style"), r.style);
        EXPECT_EQ(tk::style_lookup(r.style, "-background"), r.background);
    }
    EXPECT_EQ(tk::style_lookup("TLabel", "-background"), "slategray");
    EXPECT_EQ(tk::style_lookup("TLabel", "-foreground"), "white");

    start_acquisition(with_values, 0, Units_e::CNM, 100.0, 200.0, 150.0, 10);
    with_values.update_chart();
    samples(with_values, 0, {{0.0, 12.5}, {0.1, 30.0}, {0.2, 20.0}});
    with_values.update_chart();
    // The middle sample is the highest, so the two panels must differ: 20.0 is the last value,
    // 30.0 the peak.
    EXPECT_EQ(with_values._textvar_tqval.get(), "20.0");
    EXPECT_EQ(with_values._textvar_peak_tqval.get(), "30.0");
}

}  // namespace
