/*
 * Checks that a long curve cut down to a few vertices per pixel column still has the outline of
 * the full data. The same series is reduced in one go, in growing prefixes and with the help of
 * block summaries, and all three must give identical vertices. These are then compared, column by
 * column, with a plain scan over every point. A small second case covers gaps and a change of
 * column map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "plot/Reduce.h"

using namespace plot;

namespace {

// The starting values are the neutral ones for min and max, so the first point put in replaces all
// four.
struct Column {
  double lo = INFINITY, hi = -INFINITY;
  size_t first = SIZE_MAX, last = 0;
};

// Takes the indices to look at, so the same code measures the full data and the reduced vertices.
std::map<long, Column> columns_of(const std::vector<double>& x, const std::vector<double>& y,
                                  const ColumnMap& m, const std::vector<size_t>& which) {
  std::map<long, Column> out;
  for (size_t i : which) {
    if (i == ReducedPath::kBreak) continue;
    // Points outside the view gather in column -1 or column m.columns. With x0 = 20 and 300 / 130
    // columns per unit, x = 100 falls in column 184, x = 0 in -1 and x = 199 in 300.
    const long c = static_cast<long>(std::clamp(std::floor((x[i] - m.x0) * m.scale), -1.0,
                                                static_cast<double>(m.columns)));
    auto& col = out[c];
    col.lo = std::min(col.lo, y[i]);
    col.hi = std::max(col.hi, y[i]);
    col.first = std::min(col.first, i);
    col.last = std::max(col.last, i);
  }
  return out;
}

}  // namespace

TEST(PlotReduce, KeepsEveryColumnsExtremesAndEnds) {
  // A fixed seed gives the same noise on every run.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 50);
  const size_t n = 200000;
  std::vector<double> x(n), y(n);
  std::vector<size_t> all_idx(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = i * 1e-3;  // 0..200 s, sorted like a tightening
    y[i] = 100 * std::sin(i * 1e-4) + noise(rng);
  }
  // View 20..150 over 300 columns: points left and right of it collapse too.
  const ColumnMap map{20.0, 300 / 130.0, 300};
  ReducedPath once, grown;
  once.feed(x, y, map);
  // The same series arriving in batches of 10 reduces to the same vertices.
  for (size_t k = 10; k <= n; k += 10) grown.feed(std::span(x).first(k), std::span(y).first(k), map);
  const auto v = once.vertices();
  EXPECT_EQ(grown.vertices(), v);
  // A sorted curve reduced from block summaries gives the same vertices,
  // and keeps growing from there like the scan does.
  BlockExtremes blocks;
  blocks.extend(std::span(x).first(n - 1000), std::span(y).first(n - 1000), 0);
  ASSERT_TRUE(blocks.usable());
  ReducedPath fast;
  fast.feed(std::span(x).first(n - 1000), std::span(y).first(n - 1000), map, &blocks);
  // Both calls get the series from its start; the last argument, n - 1000, is where the new points
  // begin.
  blocks.extend(x, y, n - 1000);
  fast.feed(x, y, map, &blocks);
  EXPECT_EQ(fast.vertices(), v);
  // 300 columns plus one on either side of the view, with at most four vertices each: lowest,
  // highest, first and last.
  EXPECT_LT(v.size(), 4u * 302);
  for (size_t i = 0; i < n; ++i) all_idx[i] = i;
  const auto want = columns_of(x, y, map, all_idx);
  const auto got = columns_of(x, y, map, v);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [c, w] : want) {
    const auto& g = got.at(c);
    EXPECT_EQ(g.lo, w.lo) << "column " << c;
    EXPECT_EQ(g.hi, w.hi) << "column " << c;
    EXPECT_EQ(g.first, w.first) << "column " << c;
    EXPECT_EQ(g.last, w.last) << "column " << c;
  }
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << "vertices keep the data order";
}

TEST(PlotReduce, NaNLiftsThePenAndNewMapStartsOver) {
  const std::vector<double> x{0, 0.1, 0.2, NAN, 5, 5.1}, y{1, 3, 2, 0, 4, 4};
  ReducedPath r;
  // At one column per unit the first three points share column 0 and all stay: 0 is first and
  // lowest, 1 highest, 2 last. Points 4 and 5 share column 5 as its first and last.
  r.feed(x, y, {0, 1, 10});
  EXPECT_EQ(r.vertices(), (std::vector<size_t>{0, 1, 2, ReducedPath::kBreak, 4, 5}));
  r.feed(x, y, {0, 100, 1000});  // zoomed in: every point its own column
  EXPECT_EQ(r.vertices(), (std::vector<size_t>{0, 1, 2, ReducedPath::kBreak, 4, 5}));
  EXPECT_EQ(r.consumed(), x.size());
}
