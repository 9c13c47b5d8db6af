/*
 * Each test builds a statistics panel inside a real Tk frame and reads back its captions, bars,
 * curve and texts. Samples go in through set_value and the computed figures through
 * set_stats_values; update_stats then carries new samples into the plot. The first refresh with
 * samples makes the bars, a later one fits the axis and draws the curve, and clean_data starts
 * that sequence again, so the number of refreshes in a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "chart/GuiStats.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"

namespace {

class GuiStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tab = tk::Widget::create(tk::Widget::root(), "ttk::frame");
        tab.grid({"-row", 0, "-column", 0});
        stats = std::make_unique<GuiStats>(tab, 1, 2);
    }
    // The panel sits inside the tab frame and goes first, while its parent still exists; Tk
    // destroys a window's children along with it.
    void TearDown() override {
        stats.reset();
        tab.destroy();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& t : stats->ax->texts()) out.push_back(t->text());
        return out;
    }
    const plot::Line& curve() const { return *stats->ax->lines().at(0); }

    tk::Widget tab;
    std::unique_ptr<GuiStats> stats;
};

TEST_F(GuiStatsTest, EmptyPanelShowsCaptionsAndInitialTexts) {
    stats->update_stats();
    const auto& ax = *stats->ax;
    EXPECT_EQ(ax.title(), "GLOBAL STATS");
    EXPECT_EQ(ax.xlabel(), "TORQUE [cNm]");
    EXPECT_EQ(ax.ylabel(), "PROBABILITY DENSITY");
    EXPECT_TRUE(ax.bars().empty());
    ASSERT_EQ(ax.lines().size(), 1u);
    EXPECT_TRUE(curve().x().empty());
    EXPECT_EQ(texts(), (std::vector<std::string>{"CM: 0.0", "CMK: 0.0", "AVG: 0.0", "STD: 0.0"}));
    // The texts step down by 0.05 of the axes height: 0.95, 0.90, 0.85, 0.80. Axes coordinates
    // keep them there when the data limits change.
    for (size_t i = 0; i < 4; ++i) {
        const plot::Text& t = *ax.texts()[i];
        EXPECT_DOUBLE_EQ(t.x(), 0.95);
        EXPECT_DOUBLE_EQ(t.y(), 0.95 - 0.05 * static_cast<double>(i));
        EXPECT_EQ(t.coords(), plot::COORDS_AXES);
        EXPECT_EQ(t.ha(), plot::HA_RIGHT);
        EXPECT_EQ(t.va(), plot::VA_TOP);
        EXPECT_EQ(t.family(), "serif");
        EXPECT_EQ(t.color(), plot::to_color("dimgray"));
    }
    // The panel sits where its owner put it.
    const auto info = tk::call({"grid", "info", stats->container}).to_strings();
    // Tk lists option and value in turn, starting with -in and the parent, so index 3 belongs to
    // -column and index 5 to -row.
    EXPECT_EQ(info[3], "1") << "column";
    EXPECT_EQ(info[5], "2") << "row";
}

TEST_F(GuiStatsTest, HistogramFromATableOfValues) {
    struct Row {
        const char* what;
        std::vector<double> values;
        std::vector<std::pair<size_t, double>> bars;  // bin, density; every other bin 0
    };
    // 100 edges make 99 bins, so a value v below 100 falls in bin floor(v * 0.99): 10 gives 9.9
    // and bin 9, 20 gives 19.8 and bin 19. The density is count / (values inside * width).
    const double width = 100.0 / 99;
    const std::vector<Row> rows = {
        {"two equal and one apart", {10, 10, 20}, {{9, 2 / (3 * width)}, {19, 1 / (3 * width)}}},
        {"edges: 0 in the first bin, 100 in the last", {0, 100}, {{0, 0.5 / width}, {98, 0.5 / width}}},
        {"a value on an inner edge opens its bin", {500.0 / 99}, {{5, 1 / width}}},
        {"outside 0..100 counts nowhere", {-1, 50, 101}, {{49, 1 / width}}},
    };
    for (const Row& r : rows) {
        // The rows share one panel, so samples left from the row before would enter the density.
        stats->clean_data();
        for (double v : r.values) stats->set_value(v);
        stats->update_stats();
        ASSERT_EQ(stats->ax->bars().size(), 1u) << r.what;
        const plot::BarContainer& bars = *stats->ax->bars()[0];
        ASSERT_EQ(bars.size(), 99u) << r.what;
        EXPECT_DOUBLE_EQ(bars.edges().front(), 0) << r.what;
        EXPECT_DOUBLE_EQ(bars.edges().back(), 100) << r.what;
        std::vector<double> expected(99, 0.0);
        for (auto [bin, h] : r.bars) expected[bin] = h;
        for (size_t i = 0; i < 99; ++i) EXPECT_NEAR(bars.heights()[i], expected[i], 1e-12) << r.what << " bin " << i;
        plot::Rgba face = plot::to_color("slategrey");
        face.a = 0.5;
        EXPECT_EQ(bars.face(), face) << r.what;
        EXPECT_EQ(bars.edge(), (plot::Rgba{1, 1, 1, 0.5})) << r.what;
    }
}

TEST_F(GuiStatsTest, RefreshesGrowTheBarsAndDrawTheCurve) {
    stats->set_stats_values(1.5, 1.2, 10.0, 15.0);
    for (double v : {10, 10, 20}) stats->set_value(v);
    stats->update_stats();
    EXPECT_TRUE(curve().x().empty()) << "the first refresh only makes the bars";

    stats->update_stats();  // no new value, yet the heights were never refreshed
    // Two of three samples lie in bin 9, so its height is 2 * 99 / 300 = 0.66; the axis ends at
    // 1.1 times that, 0.726.
    EXPECT_NEAR(stats->ax->get_ylim().hi, 0.726, 1e-9);
    ASSERT_EQ(curve().x().size(), 100u);
    EXPECT_EQ(curve().color(), plot::to_color("#3474eb"));
    const double at_mean = 1 / (std::sqrt(2 * std::numbers::pi) * 10.0);
    // Edge 15.15... is the nearest to the mean; edge 0 lies 1.5 deviations away.
    EXPECT_NEAR(curve().y()[0], at_mean * std::exp(-0.5 * 1.5 * 1.5), 1e-12);

    const auto revision = stats->figure.revision();
    stats->update_stats();
    EXPECT_EQ(stats->figure.revision(), revision) << "nothing new, nothing changed";

    stats->set_value(30);
    stats->update_stats();
    EXPECT_NEAR(stats->ax->bars()[0]->heights()[29], 1 / (4 * 100.0 / 99), 1e-12);
    EXPECT_EQ(stats->ax->bars().size(), 1u) << "the bars are changed, not made again";
}

// Integers are shown as integers, "50" and "0", while a double 5.0 gives "5.0". The normal density
// divides by the deviation, so with 0 even the second refresh draws no curve.
TEST_F(GuiStatsTest, StatisticsTextsAsGivenAndZeroDeviationKeepsTheCurve) {
    stats->set_stats_values(1.5, 1.2, 0, 50);
    EXPECT_EQ(texts(), (std::vector<std::string>{"CM: 1.5", "CMK: 1.2", "AVG: 50", "STD: 0"}));
    stats->set_value(40);
    stats->update_stats();
    stats->update_stats();
    EXPECT_TRUE(curve().x().empty()) << "no deviation, no curve";
    EXPECT_EQ(curve().color(), plot::to_color("#3474eb"));
}

TEST_F(GuiStatsTest, CleanDataRemovesTheBarsAndStartsOver) {
    stats->set_stats_values(1.0, 1.0, 5.0, 40.0);
    stats->set_value(40);
    stats->update_stats();
    stats->update_stats();
    const std::vector<double> curve_before = curve().y().to_vector();
    stats->clean_data();
    EXPECT_TRUE(stats->ax->bars().empty());
    EXPECT_EQ(curve().y(), curve_before) << "the curve stays";
    EXPECT_EQ(texts()[3], "STD: 5.0");
    stats->update_stats();
    EXPECT_TRUE(stats->ax->bars().empty()) << "no values, no bars";
    stats->set_value(70);
    stats->update_stats();
    ASSERT_EQ(stats->ax->bars().size(), 1u);
    // 70 * 0.99 = 69.3 gives bin 69, and a single sample has density 0.99. A leftover 40 would
    // halve it.
    EXPECT_NEAR(stats->ax->bars()[0]->heights()[69], 99.0 / 100, 1e-12);

    // A new series as long as the old one is still a new series: its next
    // refresh draws the curve of its own statistics.
    stats->set_stats_values(1.0, 1.0, 5.0, 70.0);
    stats->update_stats();
    ASSERT_EQ(curve().y().size(), 100u);
    const auto top = std::max_element(curve().y().begin(), curve().y().end()) - curve().y().begin();
    // The curve is sampled at the bin edges, so its top is at the edge nearest to 70, about 69.70.
    EXPECT_NEAR(curve().x()[static_cast<std::size_t>(top)], 70.0, 1.0) << "the curve stands on the new mean";
}

// With no sample in a bin the densities must be 0, not 0 / 0, and an axis fitted to a tallest bar
// of 0 would have no height.
TEST_F(GuiStatsTest, OnlyValuesOutsideTheBinsLeaveTheAxisAlone) {
    stats->set_value(150);
    stats->update_stats();
    const auto ylim = stats->ax->get_ylim();
    stats->update_stats();
    EXPECT_EQ(stats->ax->get_ylim(), ylim);
    for (double h : stats->ax->bars().at(0)->heights()) EXPECT_EQ(h, 0.0);
}

}  // namespace
