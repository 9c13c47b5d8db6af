/*
 * Turns a growing polyline into the few point indices worth stroking, column by column.
 * ReducedPath::feed groups consecutive points into runs, keeps the newest run open so that
 * appended points can still join it, and moves closed runs into _done; vertices joins the two.
 * BlockExtremes summarises blocks of points, so a first pass over sorted data can take
 * feed_sorted, which searches for each run's end instead of scanning. Both paths must place points
 * in columns by the same arithmetic, or the result would depend on which one ran.
 */
#include "plot/Reduce.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace plot {

void ReducedPath::reset() {
    _done.clear();
    _run = Run{};
    _consumed = 0;
}

// Writes the run as up to four indices in drawing order and drops neighbours that are equal: first
// 10, lo 14, hi 12, last 20 gives 10 12 14 20, and a run of the single point 7 gives just 7.
void ReducedPath::close_run() {
    if (!_run.open) return;
    size_t v[4] = {_run.first, std::min(_run.lo, _run.hi), std::max(_run.lo, _run.hi), _run.last};
    for (size_t i = 0; i < 4; ++i)
        if (_done.empty() || _done.back() != v[i]) _done.push_back(v[i]);
    _run.open = false;
}

void BlockExtremes::reset() {
    _blocks.clear();
    _count = _descents = _nans = 0;
}

void BlockExtremes::extend(std::span<const double> x, std::span<const double> y, size_t from) {
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = from; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) ++_nans;
        // The negated test also counts a NaN on either side, which a plain x[i] < x[i - 1] would
        // let through.
        if (i > 0 && !(x[i] >= x[i - 1])) ++_descents;
        const size_t b = i / kBlock;
        if (b == _blocks.size()) {
            _blocks.push_back({i, i, y[i], y[i], x[i]});
            continue;
        }
        Block& k = _blocks[b];
        if (y[i] < k.v_lo) k.v_lo = y[i], k.lo = i;
        if (y[i] > k.v_hi) k.v_hi = y[i], k.hi = i;
    }
    _count = std::max(_count, n);
}

void BlockExtremes::before_change(std::span<const double> x, std::span<const double> y, size_t i) {
    if (i >= _count) return;
    // Point i is compared with both its neighbours, so both comparisons are taken out here and put
    // back by after_change. Points at or past _count are not counted yet; extend takes them in
    // later.
    if (std::isnan(x[i]) || std::isnan(y[i])) --_nans;
    if (i > 0 && !(x[i] >= x[i - 1])) --_descents;
    if (i + 1 < _count && !(x[i + 1] >= x[i])) --_descents;
}

void BlockExtremes::after_change(std::span<const double> x, std::span<const double> y, size_t i) {
    if (i >= _count) return;
    if (std::isnan(x[i]) || std::isnan(y[i])) ++_nans;
    if (i > 0 && !(x[i] >= x[i - 1])) ++_descents;
    if (i + 1 < _count && !(x[i + 1] >= x[i])) ++_descents;
    refresh(x, y, i / kBlock);
}

void BlockExtremes::refresh(std::span<const double> x, std::span<const double> y, size_t b) {
    const size_t first = b * kBlock, end = std::min(first + kBlock, _count);
    // The old extreme may be the very value that changed, so the whole block is scanned again.
    Block k{first, first, y[first], y[first], x[first]};
    for (size_t i = first + 1; i < end; ++i) {
        if (y[i] < k.v_lo) k.v_lo = y[i], k.lo = i;
        if (y[i] > k.v_hi) k.v_hi = y[i], k.hi = i;
    }
    _blocks[b] = k;
}

void BlockExtremes::extremes(std::span<const double> y, size_t a, size_t b, size_t& lo, size_t& hi) const {
    lo = hi = a;
    double v_lo = y[a], v_hi = y[a];
    size_t i = a + 1;
    // For [300, 1100) this loop reads 301 to 511, the next takes blocks 2 and 3 for 512 to 1023,
    // and the last reads 1024 to 1099. Strict comparisons keep the earliest index on ties.
    for (; i < b && i % kBlock != 0; ++i) {
        if (y[i] < v_lo) v_lo = y[i], lo = i;
        if (y[i] > v_hi) v_hi = y[i], hi = i;
    }
    // Whole blocks by their values alone: the curve itself is not read.
    for (; i + kBlock <= b; i += kBlock) {
        const Block& k = _blocks[i / kBlock];
        if (k.v_lo < v_lo) v_lo = k.v_lo, lo = k.lo;
        if (k.v_hi > v_hi) v_hi = k.v_hi, hi = k.hi;
    }
    for (; i < b; ++i) {
        if (y[i] < v_lo) v_lo = y[i], lo = i;
        if (y[i] > v_hi) v_hi = y[i], hi = i;
    }
}

bool BlockExtremes::y_range(double& lo, double& hi) const {
    if (_blocks.empty()) return false;
    lo = _blocks.front().v_lo;
    hi = _blocks.front().v_hi;
    for (const Block& k : _blocks) {
        lo = std::min(lo, k.v_lo);
        hi = std::max(hi, k.v_hi);
    }
    return true;
}

void ReducedPath::feed_sorted(std::span<const double> x, std::span<const double> y, const BlockExtremes& blocks) {
    const size_t n = std::min(x.size(), y.size());
    const double x0 = _map.x0, scale = _map.scale;
    const double last_col = static_cast<double>(_map.columns);
    const double inf = std::numeric_limits<double>::infinity();
    size_t i = 0;
    while (i < n) {
        // The same arithmetic as the scan, so both agree on every boundary point.
        const double f = std::clamp(std::floor((x[i] - x0) * scale), -1.0, last_col);
        const double v_hi = f < 0 ? 0.0 : f >= last_col ? inf : f + 1;
        const size_t end = blocks.end_of_run(x.first(n), i, [&](double xv) { return (xv - x0) * scale < v_hi; });
        close_run();
        size_t lo, hi;
        blocks.extremes(y, i, end, lo, hi);
        _run = Run{static_cast<long>(f), i, lo, hi, end - 1, f < 0 ? -inf : f, v_hi, true};
        i = end;
    }
    _consumed = n;
}

void ReducedPath::feed(std::span<const double> x, std::span<const double> y, const ColumnMap& map,
                       const BlockExtremes* blocks) {
    if (!(map == _map)) {
        reset();
        _map = map;
    }
    const size_t n = std::min(x.size(), y.size());
    if (n < _consumed) reset();
    // The search needs scaled x to ascend, hence the positive scale, and blocks that cover exactly
    // these n points; otherwise the scan below does the work.
    if (_consumed == 0 && blocks && blocks->usable() && blocks->count() == n && map.scale > 0) {
        feed_sorted(x, y, *blocks);
        return;
    }
    const double x0 = map.x0, scale = map.scale;
    const double last_col = static_cast<double>(map.columns);
    const double inf = std::numeric_limits<double>::infinity();
    // The run's state lives in locals here: this loop is the whole cost of a
    // million-point redraw after the view changed.
    Run run = _run;
    double ylo = run.open ? y[run.lo] : 0, yhi = run.open ? y[run.hi] : 0;
    for (size_t i = _consumed; i < n; ++i) {
        const double xi = x[i], yi = y[i];
        const double v = (xi - x0) * scale;
        if (run.open && v >= run.v_lo && v < run.v_hi && yi == yi) {
            run.last = i;
            if (yi < ylo) ylo = yi, run.lo = i;
            if (yi > yhi) yhi = yi, run.hi = i;
            continue;
        }
        _run = run;
        close_run();
        if (std::isnan(xi) || std::isnan(yi)) {
            if (!_done.empty() && _done.back() != kBreak) _done.push_back(kBreak);
            // close_run cleared only the member's flag; the local copy would otherwise carry the
            // run on across the gap.
            run.open = false;
            continue;
        }
        const double f = std::clamp(std::floor(v), -1.0, last_col);
        // With x0 0, scale 10 and 100 columns, x 0.37 scales to 3.7 and gets the range [3, 4); x
        // -2 falls in column -1 and x 12 in column 100, each open to its side.
        run = Run{static_cast<long>(f), i, i, i, i, f < 0 ? -inf : f, f >= last_col ? inf : f + 1, true};
        ylo = yhi = yi;
    }
    _run = run;
    _consumed = n;
}

std::vector<size_t> ReducedPath::vertices() const {
    // A copy, so the open run can be shown without closing it and feed can go on from it.
    std::vector<size_t> out = _done;
    if (_run.open) {
        size_t v[4] = {_run.first, std::min(_run.lo, _run.hi), std::max(_run.lo, _run.hi), _run.last};
        for (size_t i = 0; i < 4; ++i)
            if (out.empty() || out.back() != v[i]) out.push_back(v[i]);
    }
    return out;
}

}  // namespace plot
