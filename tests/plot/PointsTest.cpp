// The bounds and block extremes kept beside a curve's points agree, after
// every kind of change, with a look over the points themselves: a stale
// index would draw a long curve wrong without anyone noticing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "plot/Points.h"

using plot::BlockExtremes;
using plot::Points;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A sorted curve over several blocks with a peak inside one.
Points tightening(size_t n = 1000) {
    Points p;
    // One wave takes about 126 points. Index 31 is the top of the first (0.05 * 31 = 1.55, near pi
    // / 2) and index 94 its bottom (4.70, near 3 pi / 2), which is why the rows below change those
    // two.
    for (size_t i = 0; i < n; ++i) p.append(0.001 * static_cast<double>(i), 50 + 10 * std::sin(0.05 * static_cast<double>(i)));
    return p;
}

// Works out bounds, order and extremes by plain scans and compares them with what the points
// report. A failing ASSERT leaves only this function, so the calling test goes on with its next
// step.
void expect_index_agrees(const Points& p) {
    const auto& x = p.x();
    const auto& y = p.y();
    // Bounds over the finite points.
    bool any = false;
    double bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    bool sorted = true, nan = false;
    for (size_t i = 0; i < p.size(); ++i) {
        // Only NaN counts here, not infinity: a curve with an infinite y keeps usable blocks,
        // although the bounds leave that point out.
        nan = nan || std::isnan(x[i]) || std::isnan(y[i]);
        // Written as a negation so that a NaN x, for which every comparison is false, also counts
        // as out of order. Equal neighbours are still sorted.
        if (i > 0 && !(x[i] >= x[i - 1])) sorted = false;
        // One non-finite coordinate drops the whole point, so its other coordinate doesn't widen
        // the bounds either.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        if (!any) bx0 = bx1 = x[i], by0 = by1 = y[i], any = true;
        bx0 = std::min(bx0, x[i]), bx1 = std::max(bx1, x[i]);
        by0 = std::min(by0, y[i]), by1 = std::max(by1, y[i]);
    }
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(p.bounds(a, b, c, d), any);
    if (any) {
        EXPECT_EQ(std::vector<double>({a, b, c, d}), std::vector<double>({bx0, bx1, by0, by1}));
    }
    const BlockExtremes& blocks = p.blocks();
    EXPECT_EQ(blocks.count(), p.size());
    ASSERT_EQ(blocks.usable(), sorted && !nan);
    // An empty curve is usable but has nothing to query, and n - 1 below would wrap around.
    if (!blocks.usable() || p.empty()) return;
    // Ranges that start and end inside blocks, on their edges, and span many.
    const size_t n = p.size();
    for (size_t from : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, n / 3, n - 1}) {
        // Short curves drop the starts they don't have: with a single point only the range 0..1 is
        // left.
        if (from >= n) continue;
        for (size_t to : {from + 1, from + 300, n / 2 + 7, n}) {
            if (to <= from || to > n) continue;
            size_t lo = 0, hi = 0;
            blocks.extremes(y, from, to, lo, hi);
            const auto first = y.begin() + static_cast<std::ptrdiff_t>(from), last = y.begin() + static_cast<std::ptrdiff_t>(to);
            // The standard algorithms return the first of equal values, so extremes() must do the
            // same, and as an index into the whole of y rather than an offset from the start of
            // the range.
            EXPECT_EQ(lo, static_cast<size_t>(std::min_element(first, last) - y.begin())) << from << ".." << to;
            EXPECT_EQ(hi, static_cast<size_t>(std::max_element(first, last) - y.begin())) << from << ".." << to;
        }
        // The limits run from below every x, where the run ends at once and the answer is from, to
        // beyond the last x, where it is n.
        for (double limit : {-1.0, x[from], x[n / 2], x[n - 1], x[n - 1] + 1}) {
            const auto below = [limit](double v) { return v < limit; };
            const size_t want = static_cast<size_t>(
                std::partition_point(x.begin() + static_cast<std::ptrdiff_t>(from), x.end(), below) - x.begin());
            EXPECT_EQ(blocks.end_of_run(x, from, below), want) << "from " << from << " below " << limit;
        }
    }
}

}  // namespace

TEST(Points, IndexAgreesWithThePointsAfterEveryChange) {
    struct Row {
        const char* what;
        std::function<void(Points&)> change;
    };
    const Row rows[] = {
        {"nothing", [](Points&) {}},
        {"appended, one by one and as a batch",
         [](Points& p) {
             // 1.5 lies beyond the last x of 0.999, so the curve stays sorted and the blocks must
             // stay usable.
             p.append(1.5, 80);
             p.append(std::vector<double>{1.6, 1.7}, std::vector<double>{20, 30});
         }},
        {"the peak lowered in place (the unit's own peak)", [](Points& p) { p.set(31, p.x()[31], 55); }},
        {"the peak raised in place", [](Points& p) { p.set(31, p.x()[31], 99); }},
        {"the lowest point raised", [](Points& p) { p.set(94, p.x()[94], 45); }},
        {"the first point, the left edge, moved right", [](Points& p) { p.set(0, 0.0005, 50); }},
        {"the last point moved before its neighbour", [](Points& p) { p.set(p.size() - 1, 0.1, 50); }},
        {"that, then put right again",
         [](Points& p) {
             p.set(p.size() - 1, 0.1, 50);
             (void)p.blocks();
             // The blocks were read while the curve was out of order, so they must turn usable
             // again after having been unusable.
             p.set(p.size() - 1, 2.0, 50);
         }},
        {"a gap put in and taken out again",
         [](Points& p) {
             p.set(500, NaN, NaN);
             // 0.499 + 0.0005 = 0.4995 fits between the neighbours 0.499 and 0.501, so neither
             // disorder nor NaN remains.
             p.set(500, p.x()[499] + 0.0005, 60);
         }},
        {"a gap kept", [](Points& p) { p.set(300, 0.3, NaN); }},
        {"an infinite torque", [](Points& p) { p.set(700, p.x()[700], INFINITY); }},
        {"a point removed", [](Points& p) { p.erase(256); }},
        {"emptied", [](Points& p) { p.clear(); }},
        {"emptied, then grown again",
         [](Points& p) {
             p.clear();
             // y falls from 600 to 1, so in any range the highest point is the first and the
             // lowest the last; extremes left over from the cleared curve would stand out.
             for (int i = 0; i < 600; ++i) p.append(i, 600 - i);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Points p = tightening();
        expect_index_agrees(p);  // read once before the change: the index is then kept, not rebuilt
        r.change(p);
        expect_index_agrees(p);
        // Growth after the change is checked too. The new x lies past the last one, so the append
        // itself adds no disorder, but it doesn't mend an earlier one either.
        p.append(p.empty() ? 0.0 : p.x().back() + 1, 70);
        expect_index_agrees(p);
    }
}
