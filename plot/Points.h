#pragma once
// The points of one curve with what drawing them needs kept beside them: the
// finite bounds and the block extremes. One owner grows and edits them; any
// number of lines draw them as they stand, without a copy of their own.
//
//   auto pts = std::make_shared<plot::Points>();
//   pts->append(0.25, 101.0);               // or append(span x, span y): a store per value
//   line->share_data(pts);                  // the line draws pts as they are at each frame
//   line->sync();                           // after the owner's changes: a frame for them
//   pts->set(0, 0.25, 99.0);                // one point in place: its block is looked at again
//
// The bounds and the blocks are brought up to date when read, so appending
// stays cheap and a line that shares the points finds them ready: a second
// drawing of a long curve costs no pass over it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plot/GrowingArray.h"
#include "plot/Reduce.h"

namespace plot {

class Points {
public:
    Points() = default;
    Points(std::span<const double> x, std::span<const double> y);  // same lengths, else std::invalid_argument

    size_t size() const { return _y.size(); }
    bool empty() const { return _y.empty(); }
    // Read like vectors (size, [], back, span); growth never copies them.
    const GrowingArray<double>& x() const { return _x; }
    const GrowingArray<double>& y() const { return _y; }

    void append(double x, double y) {
        _x.push_back(x);
        _y.push_back(y);
    }
    // Same lengths, else std::invalid_argument. May be a view of these points.
    void append(std::span<const double> x, std::span<const double> y);
    // Point i in place; nothing outside the points (std::out_of_range).
    void set(size_t i, double x, double y);
    void erase(size_t i);  // std::out_of_range outside the points
    void clear();
    void shrink_to_fit();

    // Grows with every change other than an append: a drawing that only saw
    // points added knows when to start over.
    std::uint64_t edits() const { return _edits; }
    // Finite bounds; false when no point is finite.
    bool bounds(double& xmin, double& xmax, double& ymin, double& ymax) const;
    const BlockExtremes& blocks() const;

private:
    void index() const;  // takes in the points appended since the last read
    void rebound() const;
    void forget_index();  // an edit moved points: the index starts over when next read

    GrowingArray<double> _x, _y;
    std::uint64_t _edits = 0;
    mutable BlockExtremes _blocks;
    // Bounds of the points before _bounded; stale after an edit moved an edge.
    mutable size_t _bounded = 0;
    mutable bool _stale_bounds = false;
    mutable bool _has_bounds = false;
    mutable double _bx0 = 0, _bx1 = 0, _by0 = 0, _by1 = 0;
    mutable size_t _nonfinite = 0;  // among the points bounded
};

}  // namespace plot
