#include "plot/Growth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/Artists.h"

namespace plot {

bool drawn_reduced(size_t points, const Transform& tf) {
    return points > 2 * static_cast<size_t>(std::max(0.0, std::ceil(tf.box.w)));
}

std::optional<ColumnRange> grown_columns(const Line& line, size_t drawn, const Transform& tf, double dpi) {
    const auto& xs = line.x();
    const auto& ys = line.y();
    const size_t n = std::min(xs.size(), ys.size());
    if (drawn >= n) return ColumnRange{1, 0};
    if (drawn_reduced(drawn, tf) != drawn_reduced(n, tf)) return std::nullopt;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const size_t first = drawn > 0 ? drawn - 1 : 0;
    if (line.blocks().usable()) {
        // Sorted and without gaps: the new points lie between the ends of their x.
        const double a = std::clamp(tf.px(xs[first]), -1e6, 1e6), b = std::clamp(tf.px(xs[n - 1]), -1e6, 1e6);
        lo = std::min(a, b);
        hi = std::max(a, b);
    } else {
        for (size_t i = first; i < n; ++i) {
            if (std::isnan(xs[i]) || std::isnan(ys[i])) continue;
            const double px = std::clamp(tf.px(xs[i]), -1e6, 1e6);
            lo = std::min(lo, px);
            hi = std::max(hi, px);
        }
    }
    if (lo > hi) return ColumnRange{1, 0};
    // Half the pen and a round joint either side, a pixel of antialiasing, and
    // the pixel column a dense curve's bar snaps to.
    const double margin = std::ceil(points_to_px(line.width(), dpi) / 2) + 2;
    return ColumnRange{lo - margin, hi + margin};
}

}  // namespace plot
