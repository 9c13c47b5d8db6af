/*
 * Builds small figures through the plotting calls and compares the results with values worked out
 * by hand. Calls on an Axes settle its data and limits; compute_layout then turns the figure into
 * pixel boxes, ticks and a legend, with FakeMeasurer supplying text measurements. Several tests
 * read the figure's revision before and after a call, since that number tells whether a redraw is
 * due. Tables hold one case per row, and a failed check prints which row it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "FakeMeasurer.h"
#include "plot/Figure.h"
#include "plot/Ticks.h"

using namespace plot;

namespace {

// One row of the limit table. The autoscale flags are checked apart from the limits, because an
// axis can show the right range and still react wrongly to the next data.
struct LimitCase {
  const char* name;
  std::function<void(Axes&)> act;
  Limits x, y;
  bool auto_x, auto_y;
};

void expect_limits(const Limits& got, const Limits& want, const char* row, const char* axis) {
  EXPECT_NEAR(got.lo, want.lo, 1e-9) << row << " " << axis << " lo";
  EXPECT_NEAR(got.hi, want.hi, 1e-9) << row << " " << axis << " hi";
}

// The layout of a legend shown on a 0..10 square.
FigureLayout legend_layout(Axes& ax, const Figure& fig) {
  // Set after the caller has plotted, so the fixed range replaces the autoscaled one and its
  // margin. The value 5 then lies halfway along each axis.
  ax.set_xlim(0, 10);
  ax.set_ylim(0, 10);
  ax.legend();
  return compute_layout(fig, FakeMeasurer{});
}

}  // namespace

TEST(PlotScene, LimitRulesAndAutoscale) {
  // Line x 2..10, y 0..100 gives autoscaled 1.6..10.4 and -5..105 (5 % margin).
  const std::vector<double> xs{2, 4, 10}, ys{0, 100, 50};
  // Giving one end turns autoscale off for the whole axis, and the other end keeps its value. The
  // single point x = 2 first widens to 1.9..2.1, then 5 % of that 0.2 span adds 0.01 per side:
  // 1.89..2.11. The bars have counts 1 and 2, so the top gets a margin up to 2.1 while zero gets
  // none below it. The lambdas hold xs and ys by reference, so both must outlive the table.
  const LimitCase cases[] = {
      {"fresh axes", [](Axes&) {}, {0, 1}, {0, 1}, true, true},
      {"data autoscales with margin", [&](Axes& a) { a.plot(xs, ys); }, {1.6, 10.4}, {-5, 105}, true, true},
      {"lower end alone keeps upper",
       [&](Axes& a) { a.plot(xs, ys); a.set_xlim(0, std::nullopt); }, {0, 10.4}, {-5, 105}, false, true},
      {"upper end alone keeps lower",
       [&](Axes& a) { a.plot(xs, ys); a.set_ylim(std::nullopt, 200); }, {1.6, 10.4}, {-5, 200}, true, false},
      {"fixed axis ignores new data",
       [&](Axes& a) { a.set_xlim(0, std::nullopt); a.set_ylim(0, std::nullopt); a.plot({0, 30}, {0, 40}); },
       {0, 1}, {0, 1}, false, false},
      {"autoscale turns back on",
       [&](Axes& a) { a.set_xlim(0, 5); a.plot(xs, ys); a.autoscale(); }, {1.6, 10.4}, {-5, 105}, true, true},
      {"clear restores default and autoscale",
       [&](Axes& a) { a.plot(xs, ys); a.set_xlim(3, 4); a.clear(); }, {0, 1}, {0, 1}, true, true},
      {"reference line counts in y only", [](Axes& a) { a.axhline(50); a.axhline(150); }, {0, 1}, {45, 155}, true, true},
      {"single point widens by 5 % then margin", [](Axes& a) { a.plot({2}, {10}); }, {1.89, 2.11}, {9.45, 10.55}, true, true},
      {"NaN points are skipped",
       [](Axes& a) { a.plot({0, NAN, 10}, {0, 5, 10}); }, {-0.5, 10.5}, {-0.5, 10.5}, true, true},
      {"bars keep zero as the floor",
       [](Axes& a) { const double e[] = {0, 1, 2}, d[] = {0.5, 1.5, 1.5}; a.hist(d, e, false); },
       {-0.1, 2.1}, {0, 2.1}, true, true},
      {"inverted limits stay inverted", [](Axes& a) { a.set_xlim(10, 0); }, {10, 0}, {0, 1}, false, true},
  };
  for (const auto& c : cases) {
    // A new figure per row keeps limits and flags set by one case from reaching the next.
    Figure fig;
    auto ax = fig.add_subplot();
    c.act(*ax);
    expect_limits(ax->get_xlim(), c.x, c.name, "x");
    expect_limits(ax->get_ylim(), c.y, c.name, "y");
    EXPECT_EQ(ax->autoscale_x(), c.auto_x) << c.name;
    EXPECT_EQ(ax->autoscale_y(), c.auto_y) << c.name;
  }
}

TEST(PlotScene, RejectsBadInput) {
  Figure fig;
  auto ax = fig.add_subplot();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(ax->set_xlim(NAN, 1.0), std::invalid_argument);
  // An absent end is allowed; the infinite one causes the refusal.
  EXPECT_THROW(ax->set_ylim(std::nullopt, inf), std::invalid_argument);
  EXPECT_THROW(ax->plot({1, 2}, {1}), std::invalid_argument);
  // Were the line added before its colour is checked, x would autoscale to 0.945..1.055 and the
  // last check of this test would fail.
  EXPECT_THROW(ax->plot({1}, {1}, {.color = "not-a-colour"}), std::invalid_argument);
  EXPECT_THROW(ax->text(0, 0, "t", {.size = "huge"}), std::invalid_argument);
  EXPECT_THROW(parse_line_style("=="), std::invalid_argument);
  EXPECT_EQ(ax->get_xlim(), (Limits{0, 1})) << "a rejected call changes nothing";
}

// Hex text may have three digits, six, or eight with alpha last: 80 is 128 / 255. The name green
// means a channel of 128, not 255.
TEST(PlotScene, ColoursAndSizes) {
  struct Row {
    const char* text;
    Rgba want;
  } rows[] = {{"#5a9ced", {0x5a / 255.0, 0x9c / 255.0, 0xed / 255.0, 1}},
              {"red", {1, 0, 0, 1}},
              {"dimgray", {0x69 / 255.0, 0x69 / 255.0, 0x69 / 255.0, 1}},
              {"slategrey", {0x70 / 255.0, 0x80 / 255.0, 0x90 / 255.0, 1}},
              {"#fff", {1, 1, 1, 1}},
              {"#00000080", {0, 0, 0, 128 / 255.0}},
              {"green", {0, 128 / 255.0, 0, 1}}};
  for (const auto& r : rows) EXPECT_EQ(to_color(r.text), r.want) << r.text;
  // parse_color reports bad text by a false result where plot throws. Five digits match no form,
  // and g is no hex digit.
  EXPECT_FALSE(parse_color("#12345"));
  EXPECT_FALSE(parse_color("#gg0000"));
  // A size name is a factor on the base size, 0.833 for small and 1 for medium. A number is taken
  // as points, so "12" ignores the base of 10.
  EXPECT_NEAR(font_points("small", 10), 8.33, 1e-9);
  EXPECT_NEAR(font_points("medium", 10), 10, 1e-9);
  EXPECT_NEAR(font_points("12", 10), 12, 1e-9);
  // A size name set later means the same as one given at creation.
  Axes ax;
  auto t = ax.text(0, 0, "x", {.size = "small"});
  const double small = t->points();
  t->set_size("large");
  // Dividing by 0.833 recovers the base size, and large is 1.2 times that.
  EXPECT_NEAR(t->points(), small / 0.833 * 1.2, 1e-9);
  t->set_size("small");
  // Each name must apply to the base, not to the current size, or repeated changes would multiply
  // up.
  EXPECT_EQ(t->points(), small);
}

// For 0..220 with at most 7 ticks, a step of 50 gives five ticks, and 220 gets none because ticks
// fall on multiples of the step. An inverted range such as 10..0 still gives rising ticks.
TEST(PlotScene, NiceTicksOnAwkwardRanges) {
  struct Row {
    double lo, hi;
    int max;
    std::vector<double> want;  // empty: check the general rules only
  } rows[] = {
      {0, 1, 6, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
      {0, 220, 7, {0, 50, 100, 150, 200}},
      {0.1, 0.3, 5, {0.1, 0.15, 0.2, 0.25, 0.3}},
      {10, 0, 6, {0, 2, 4, 6, 8, 10}},
      {-7, 3, 6, {-6, -4, -2, 0, 2}},
      {-0.0003, 0.0007, 6, {}},
      {1e9, 1e9 + 10, 6, {}},
      {0, 1e-12, 5, {}},
      {-1e300, 1e300, 9, {}},
      {0, 287.5, 9, {}},
  };
  for (const auto& r : rows) {
    const auto t = nice_ticks(r.lo, r.hi, r.max);
    const std::string row = std::to_string(r.lo) + ".." + std::to_string(r.hi);
    if (!r.want.empty()) {
      // A wrong count must stop the test here, as the loop below indexes both vectors with the
      // same i.
      ASSERT_EQ(t.size(), r.want.size()) << row;
      for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], r.want[i], 1e-12) << row;
    }
    // The step is read from t[0] and t[1], so two ticks must exist.
    ASSERT_GE(t.size(), 2u) << row;
    EXPECT_LE(t.size(), static_cast<size_t>(r.max)) << row;
    const double step = t[1] - t[0];
    // Leaves the leading factor of the step: 0.05 gives 5. A step that rounding puts just under a
    // power of ten gives a factor near 10, so 10 is accepted as well as 1.
    const double mant = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mant - 1) < 1e-6 || std::abs(mant - 2) < 1e-6 || std::abs(mant - 2.5) < 1e-6 ||
                std::abs(mant - 5) < 1e-6 || std::abs(mant - 10) < 1e-6)
        << row << " step " << step;
    for (double v : t) {
      // min and max cover inverted ranges; a millionth of a step allows for rounding.
      EXPECT_GE(v, std::min(r.lo, r.hi) - step * 1e-6) << row;
      EXPECT_LE(v, std::max(r.lo, r.hi) + step * 1e-6) << row;
    }
  }
  // An empty span widens by 5 % of the value per side: 5 * 0.05 = 0.25. At zero that would add
  // nothing, so 0.05 itself is used. A NaN end gives the default 0..1.
  EXPECT_EQ(nonsingular(5, 5), (std::pair<double, double>{4.75, 5.25}));
  EXPECT_EQ(nonsingular(0, 0), (std::pair<double, double>{-0.05, 0.05}));
  EXPECT_EQ(nonsingular(NAN, 3), (std::pair<double, double>{0, 1}));
}

// The step sets the number of decimals: 0.05 needs two, so 0.3 prints as "0.30". A rounding
// remainder such as -1e-17 prints as "0" without a sign, and a step of 1e-8 leads to exponent
// form.
TEST(PlotScene, TickLabels) {
  struct Row {
    double v, step;
    const char* want;
  } rows[] = {{0.30000000000000004, 0.05, "0.30"}, {2.5, 2.5, "2.5"}, {-1e-17, 1, "0"},
              {1500, 500, "1500"},                 {0.125, 0.025, "0.125"}, {-4, 2, "-4"},
              {1e-7, 1e-8, "1e-07"}};
  for (const auto& r : rows) EXPECT_EQ(format_tick(r.v, r.step), r.want) << r.v << " step " << r.step;
}

// Equally free corners are settled by a fixed preference. With the lower half crowded, upper right
// wins over upper left; with the upper right crowded, upper left wins over both lower corners.
TEST(PlotScene, LegendTakesTheEmptiestCorner) {
  // Points packed into one quadrant of a 0..10 square push the legend elsewhere.
  struct Row {
    const char* name;
    double x0, y0;  // lower left of the crowded quadrant
    LegendCorner_e want;
  } rows[] = {{"crowd upper right", 5, 5, LEGEND_UPPER_LEFT},
              {"crowd upper left", 0, 5, LEGEND_UPPER_RIGHT},
              {"crowd lower half", 0, 0, LEGEND_UPPER_RIGHT}};
  for (const auto& r : rows) {
    Figure fig(640, 480);
    auto ax = fig.add_subplot();
    std::vector<double> xs, ys;
    // A 51 by 51 grid spaced 0.1 apart covers 5 units each way from (x0, y0).
    for (int i = 0; i <= 50; ++i)
      for (int j = 0; j <= 50; ++j) {
        xs.push_back(r.x0 + i * 0.1);
        ys.push_back(r.y0 + j * 0.1);
      }
    if (std::string(r.name) == "crowd lower half")
      for (auto& x : xs) x = x * 2;  // across the whole width
    ax->plot(xs, ys, {.label = "a"});
    const auto L = legend_layout(*ax, fig);
    ASSERT_TRUE(L.legend) << r.name;
    EXPECT_EQ(L.legend->corner, r.want) << r.name;
    EXPECT_TRUE(L.tf.box.contains(L.legend->box.x, L.legend->box.y)) << r.name;
  }
}

// A corner without text beats one with text, and points decide only among those left. In the last
// row upper right would hide two labels and the other corners one each; upper left comes first
// among those equals.
TEST(PlotScene, LegendKeepsOffTexts) {
  // Labels at the edges of a 0..10 square; a crowd of points in the lower left.
  struct Row {
    const char* name;
    std::vector<std::pair<double, double>> texts;  // right-aligned, hanging, in data units
    bool crowd_lower_left;
    LegendCorner_e want;
  } rows[] = {{"label upper right", {{10, 9.9}}, false, LEGEND_UPPER_LEFT},
              {"labels in both upper corners", {{10, 9.9}, {2, 9.9}}, false, LEGEND_LOWER_LEFT},
              {"points decide among free corners", {{10, 9.9}, {2, 9.9}}, true, LEGEND_LOWER_RIGHT},
              {"every corner labelled: fewest hidden", {{10, 9.9}, {2, 9.9}, {2, 0.5}, {10, 0.5}, {10, 9.6}},
               false, LEGEND_UPPER_LEFT}};
  for (const auto& r : rows) {
    Figure fig(640, 480);
    auto ax = fig.add_subplot();
    std::vector<double> xs, ys;
    // The 400 points form a 20 by 20 block from 0.1 to 2.0, with the remainder of i as column and
    // the quotient as row. Without the crowd an empty line is plotted, which still supplies the
    // legend entry.
    for (int i = 0; r.crowd_lower_left && i < 400; ++i) {
      xs.push_back(0.1 + (i % 20) * 0.1);
      ys.push_back(0.1 + (i / 20) * 0.1);
    }
    ax->plot(xs, ys, {.label = "a fairly long legend entry"});
    for (const auto& [x, y] : r.texts)
      ax->text(x, y, "Torque Max: 200.0", {.ha = HA_RIGHT, .va = VA_TOP});
    const auto L = legend_layout(*ax, fig);
    ASSERT_TRUE(L.legend) << r.name;
    EXPECT_EQ(L.legend->corner, r.want) << r.name;
  }
}

TEST(PlotScene, LegendListsLabelledLinesOnly) {
  Figure fig;
  auto ax = fig.add_subplot();
  ax->plot({0, 1}, {0, 1}, {.label = "first"});
  ax->plot({0, 1}, {1, 0});
  ax->plot({0, 1}, {1, 1}, {.label = "_hidden"});
  ax->plot({0, 1}, {0, 0}, {.label = "second"});
  ax->legend();
  const auto L = compute_layout(fig, FakeMeasurer{});
  ASSERT_TRUE(L.legend);
  EXPECT_EQ(L.legend->lines, (std::vector<size_t>{0, 3}));
  // Unset colours follow the style's cycle in order.
  const auto& cycle = ax->style().color_cycle;
  // A line left out of the legend still uses up a colour of the cycle.
  EXPECT_EQ(ax->lines()[1]->color(), to_color(cycle[1]));
}

// Callers may keep handles to a line, text or axes after its removal, so calls on them must stay
// harmless to the figure.
TEST(PlotScene, ClearAndRevision) {
  Figure fig;
  auto ax = fig.add_subplot();
  ax->set_title("T");
  auto line = ax->plot({0, 1}, {0, 1}, {.label = "l"});
  auto text = ax->text(0.95, 0.95, "CM: 0.0", {.coords = COORDS_AXES});
  ax->legend();
  auto r0 = fig.revision();
  text->set_text("CM: 1.5");
  EXPECT_GT(fig.revision(), r0) << "a change on the axes asks for a redraw";

  ax->clear();
  EXPECT_TRUE(ax->lines().empty() && ax->texts().empty() && ax->title().empty());
  EXPECT_FALSE(ax->has_legend());
  EXPECT_FALSE(line->attached());
  // Read again because clear may itself move the revision; just the two calls below are under
  // test.
  r0 = fig.revision();
  line->set_data({0, 5}, {0, 5});  // a chart may still hold a cleared line
  text->set_x(3);
  EXPECT_EQ(fig.revision(), r0) << "a removed artist no longer touches the figure";
  EXPECT_EQ(ax->get_xlim(), (Limits{0, 1}));

  auto bars = ax->hist(std::vector<double>{1, 2}, std::vector<double>{0, 1, 2, 3}, true).bars;
  bars->remove();
  EXPECT_TRUE(ax->bars().empty());
  // Three bins give indexes 0 to 2, so 3 is refused even on removed bars.
  EXPECT_THROW(bars->set_height(3, 1.0), std::out_of_range);

  fig.clear();
  EXPECT_EQ(fig.axes(), nullptr);
  r0 = fig.revision();
  ax->set_title("gone");
  EXPECT_EQ(fig.revision(), r0);
}

// linspace counts points, so 100 edges give 99 bins of width 100 / 99. Density is count / (total *
// width): the two tens give 2 / (3 * 1.0101), about 0.66.
TEST(PlotScene, DensityHistogram) {
  const auto edges = linspace(0, 100, 100);
  ASSERT_EQ(edges.size(), 100u);
  EXPECT_DOUBLE_EQ(edges.back(), 100.0);
  const std::vector<double> data{10, 10, 20, -1, 101};
  const auto n = histogram(std::vector<double>{10, 10, 20}, edges, true);
  ASSERT_EQ(n.size(), 99u);
  EXPECT_NEAR(n[9], 2.0 / (3 * 100.0 / 99), 1e-12);   // bin 9.09..10.10
  EXPECT_NEAR(n[19], 1.0 / (3 * 100.0 / 99), 1e-12);  // bin 19.19..20.20
  double total = 0;
  for (double v : n) total += v;
  // The heights add up to 1 / width, about 0.99, so that the area under the bars is 1.
  EXPECT_NEAR(total, 3.0 / (3 * 100.0 / 99), 1e-12);
  const auto counts = histogram(data, std::vector<double>{0, 50, 100}, false);
  EXPECT_EQ(counts, (std::vector<double>{3, 0})) << "outside values are not counted";
  EXPECT_EQ(histogram(std::vector<double>{100}, std::vector<double>{0, 50, 100}, false),
            (std::vector<double>{0, 1}))
      << "the last bin holds its right edge";
  // With nothing inside the edges the total is zero, and the result must be zeros, not the NaN of
  // 0 / 0.
  EXPECT_EQ(histogram(std::vector<double>{-5}, edges, true), std::vector<double>(99, 0.0));
}

TEST(PlotScene, LayoutKeepsTicksInsideTheAxes) {
  Figure fig(900, 500);
  auto ax = fig.add_subplot();
  ax->set_title("TORQUE VS TIME");
  ax->set_xlabel("TIME [sec]");
  ax->set_ylabel("TORQUE [ cNm ]");
  ax->set_xlim(0, 2.5);
  ax->set_ylim(0, 287.5);
  const auto L = compute_layout(fig, FakeMeasurer{});
  ASSERT_TRUE(L.has_axes);
  EXPECT_GT(L.tf.box.x, 0);
  EXPECT_LT(L.tf.box.x + L.tf.box.w, 900);
  EXPECT_LT(L.tf.box.y + L.tf.box.h, 500);
  ASSERT_GE(L.xticks.size(), 3u);
  ASSERT_GE(L.yticks.size(), 3u);
  for (const auto& t : L.xticks) EXPECT_TRUE(t.pos >= L.tf.box.x - 1e-9 && t.pos <= L.tf.box.x + L.tf.box.w + 1e-9);
  // Zero takes its decimal from the step, which for 0..2.5 is a fraction such as 0.5.
  EXPECT_EQ(L.xticks.front().label, "0.0");
  EXPECT_NEAR(L.tf.px(0), L.tf.box.x, 1e-9);
  // Pixel y grows downwards, so the lower limit sits at the bottom edge of the box.
  EXPECT_NEAR(L.tf.py(0), L.tf.box.y + L.tf.box.h, 1e-9);
}

// Rows share their objects and run in order. The autoscale row needs the two limit rows before it,
// which switch autoscale off; otherwise it would change nothing. The NaN row needs a comparison
// that takes NaN as equal to NaN, since a plain != reports a change each time.
TEST(PlotScene, SettersMarkAChangeOnlyWhenTheValueMoves) {
  // Each row sets a value once to a new value (one new revision), then the
  // same value again (none): the live chart repeats its setters every pass.
  Figure fig;
  auto ax = fig.add_subplot();
  auto line = ax->plot({0, 1, 2}, {0, 1, 4}, {.color = "C0", .label = "a"});
  auto hline = ax->axhline(1.0);
  auto text = ax->text(1, 1, "Torque Min: 100.0");
  auto bars = ax->hist(std::vector<double>{0.5}, std::vector<double>{0, 1, 2}, false).bars;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::function<void()> set;
  } rows[] = {
      {"text x", [&] { text->set_x(2.5); }},
      {"text y", [&] { text->set_y(3.5); }},
      {"text x as NaN", [&] { text->set_x(nan); }},
      {"text position", [&] { text->set_position(4, 5); }},
      {"text", [&] { text->set_text("Torque Min: 110.0"); }},
      {"text colour", [&] { text->set_color("blue"); }},
      {"text family", [&] { text->set_family("serif"); }},
      {"text size", [&] { text->set_size("small"); }},
      {"line colour", [&] { line->set_color("red"); }},
      {"line width", [&] { line->set_width(2.5); }},
      {"line style", [&] { line->set_style(LS_DASHED); }},
      {"line label", [&] { line->set_label("b"); }},
      {"line data grown", [&] { line->set_data({0, 1, 2, 3}, {0, 1, 4, 9}); }},
      {"line data replaced", [&] { line->set_data({0, 1}, {5, 5}); }},
      {"reference line y", [&] { hline->set_y(2.0); }},
      {"reference line colour", [&] { hline->set_color("green"); }},
      {"bar height", [&] { bars->set_height(1, 7.0); }},
      {"bar heights", [&] { bars->set_heights(std::vector<double>{3.0, 4.0}); }},
      {"title", [&] { ax->set_title("TORQUE VS TIME"); }},
      {"x label", [&] { ax->set_xlabel("TIME [sec]"); }},
      {"y label", [&] { ax->set_ylabel("TORQUE"); }},
      {"legend", [&] { ax->legend(); }},
      {"x limits", [&] { ax->set_xlim(0, 12.5); }},
      {"y limits, one end", [&] { ax->set_ylim(std::nullopt, 250); }},
      {"autoscale back on", [&] { ax->autoscale(); }},
      {"figure size", [&] { fig.set_size_px(900, 500); }},
  };
  for (const auto& r : rows) {
    const auto r0 = fig.revision();
    r.set();
    // Exactly one step is due even when a call moves several values, as set_position and autoscale
    // do.
    EXPECT_EQ(fig.revision(), r0 + 1) << r.name << ": a new value asks for one redraw";
    r.set();
    EXPECT_EQ(fig.revision(), r0 + 1) << r.name << ": the same value again asks for none";
  }
  // The same colour by another name, and limits autoscale already shows set
  // by hand, draw the same picture.
  const auto r0 = fig.revision();
  text->set_color("#0000ff");
  const Limits x = ax->get_xlim();
  // Fixing the shown limits by hand turns autoscale off for x, yet the mode alone is not part of
  // the picture.
  ax->set_xlim(x.lo, x.hi);
  ax->autoscale(false);
  EXPECT_EQ(fig.revision(), r0);
  EXPECT_FALSE(ax->autoscale_x());
}
