#pragma once
// Per-pixel-column reduction of a polyline: each run of consecutive points
// that falls in one column is stroked through its first, lowest, highest and
// last point only, so the stroke cost follows the width of the axes, not the
// number of samples. The data itself is never changed: the result is indices.
#include <algorithm>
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

// Earliest lowest and highest y of each block of kBlock points, with their
// values and the block's first x, kept up to date as a line grows or one point
// changes, so that reducing a sorted curve after the view changed reads these
// small lists instead of the curve: a few blocks per column, and a search for
// a column's end that touches the curve's own memory only in its last block.
class BlockExtremes {
public:
    static constexpr size_t kBlock = 256;
    void reset();
    // Takes in the points from `from` on (the arrays hold all points so far);
    // `from` is the number taken in before.
    void extend(std::span<const double> x, std::span<const double> y, size_t from);
    // Around a change of point i in place: call the first with the old
    // values still there, the second with the new ones.
    void before_change(std::span<const double> x, std::span<const double> y, size_t i);
    void after_change(std::span<const double> x, std::span<const double> y, size_t i);
    size_t count() const { return _count; }
    // x never decreases and no coordinate is NaN: the fast path applies.
    bool usable() const { return _descents == 0 && _nans == 0; }
    // Earliest indices of the lowest and highest y in [a, b), a < b.
    void extremes(std::span<const double> y, size_t a, size_t b, size_t& lo, size_t& hi) const;
    // For a usable series: the first index from `from` on whose x is not
    // `below` (a test that holds for a leading run of the sorted x), or n.
    template <class Test>
    size_t end_of_run(std::span<const double> x, size_t from, Test below) const;
    // Lowest and highest y of a usable series, read off the blocks.
    bool y_range(double& lo, double& hi) const;

private:
    struct Block {
        size_t lo = 0, hi = 0;
        double v_lo = 0, v_hi = 0;
        double x_first = 0;
    };
    void refresh(std::span<const double> x, std::span<const double> y, size_t b);
    std::vector<Block> _blocks;
    size_t _count = 0;
    size_t _descents = 0;  // points whose x is not >= the previous one's
    size_t _nans = 0;      // points with a NaN coordinate
};

template <class Test>
size_t BlockExtremes::end_of_run(std::span<const double> x, size_t from, Test below) const {
    const size_t n = std::min(x.size(), _count);
    if (from >= n) return n;
    const size_t k0 = from / kBlock;
    // The first later block whose first x is already past the run ...
    const auto past = std::partition_point(_blocks.begin() + static_cast<std::ptrdiff_t>(k0) + 1, _blocks.end(),
                                           [&](const Block& b) { return below(b.x_first); });
    const size_t k = static_cast<size_t>(past - _blocks.begin());
    // ... so the run ends within the block before it.
    const size_t lo = k - 1 > k0 ? (k - 1) * kBlock : from;
    const size_t hi = std::min(k * kBlock, n);
    return static_cast<size_t>(std::partition_point(x.begin() + static_cast<std::ptrdiff_t>(lo),
                                                    x.begin() + static_cast<std::ptrdiff_t>(hi), below) -
                               x.begin());
}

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
