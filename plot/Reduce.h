#pragma once
// Per-pixel-column reduction of a polyline: each run of consecutive points
// that falls in one column is stroked through its first, lowest, highest and
// last point only, so the stroke cost follows the width of the axes, not the
// number of samples. The data itself is never changed: the result is indices.
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace plot {

struct ColumnMap {
    double x0 = 0;     // data x at the left edge of column 0
    double scale = 1;  // columns per data unit (negative for an inverted axis)
    int columns = 1;   // columns outside 0..columns-1 collapse into one each side
    bool operator==(const ColumnMap&) const = default;
};

// Earliest lowest and highest y of each block of kBlock points, kept up to
// date as a line grows, so that reducing a sorted curve after the view changed
// visits a few blocks per column instead of every point.
class BlockExtremes {
public:
    static constexpr size_t kBlock = 256;
    void reset();
    // Takes in the points from `from` on (the arrays hold all points so far).
    void extend(std::span<const double> x, std::span<const double> y, size_t from);
    // x never decreases and no coordinate is NaN: the fast path applies.
    bool usable() const { return _sorted && _finite; }
    // Earliest indices of the lowest and highest y in [a, b), a < b.
    void extremes(std::span<const double> y, size_t a, size_t b, size_t& lo, size_t& hi) const;

private:
    std::vector<size_t> _lo, _hi;  // per block
    bool _sorted = true, _finite = true;
};

class ReducedPath {
public:
    static constexpr size_t kBreak = std::numeric_limits<size_t>::max();  // pen up (NaN gap)

    // Consumes x/y from the first point not yet seen; call again after points
    // were appended to the same arrays. `reset` starts over (data or map changed).
    // With `blocks` describing x/y, a start from nothing uses binary search on x.
    void feed(std::span<const double> x, std::span<const double> y, const ColumnMap& map,
              const BlockExtremes* blocks = nullptr);
    void reset();
    // Indices to stroke in order, kBreak where the pen lifts.
    std::vector<size_t> vertices() const;
    size_t consumed() const { return _consumed; }
    const ColumnMap& map() const { return _map; }

private:
    struct Run {
        long column = 0;
        size_t first = 0, lo = 0, hi = 0, last = 0;
        double v_lo = 0, v_hi = 0;  // scaled x range of the column: v_lo <= v < v_hi
        bool open = false;
    };
    void close_run();
    void feed_sorted(std::span<const double> x, std::span<const double> y, const BlockExtremes& b);
    std::vector<size_t> _done;
    Run _run;
    size_t _consumed = 0;
    ColumnMap _map;
};

}  // namespace plot
