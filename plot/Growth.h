#pragma once
// Where a line that only grew changes its picture: the pixel columns that its
// new points reach, with the joint to its last drawn point.
//
//   if (auto cols = grown_columns(line, drawn, tf, dpi))
//       redraw(std::floor(cols->lo), std::ceil(cols->hi));   // within the axes box
//   else
//       redraw_box();                                          // drawn another way now
#include <cstddef>
#include <optional>

#include "plot/Layout.h"

namespace plot {

class Line;

struct ColumnRange {
    double lo = 0, hi = 0;  // pixel x; lo > hi: nothing changed
    bool empty() const { return lo > hi; }
};

// Whether a line of `points` points is drawn through its per-column reduction.
bool drawn_reduced(size_t points, const Transform& tf);

// The pixel columns that differ between `line` drawn with its first `drawn`
// points and with all of them (same transform, same look). The last drawn
// point is counted in: its joint, or the bar of its pixel column, grows with
// the points after it. Nullopt when the growth changed how the whole line is
// drawn (it became dense enough to be reduced).
std::optional<ColumnRange> grown_columns(const Line& line, size_t drawn, const Transform& tf, double dpi);

}  // namespace plot
