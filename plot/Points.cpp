/*
 * Stores the x and y columns with two caches beside them: a block index, and the bounds with a
 * count of non-finite points. Both catch up lazily, so after an append only the new points are
 * read. Changing a point patches the caches where possible, while removing points drops them.
 * Const methods do this catching up, so reads can change state too.
 */
#include "plot/Points.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace plot {

namespace {

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

Points::Points(std::span<const double> x, std::span<const double> y) { append(x, y); }

void Points::append(std::span<const double> x, std::span<const double> y) {
    // Checked before either column grows, so a failed call leaves them equal in length.
    if (x.size() != y.size()) throw std::invalid_argument("x and y must have the same length");
    _x.append(x);
    _y.append(y);
}

void Points::set(size_t i, double x, double y) {
    if (i >= size()) throw std::out_of_range("no such point");
    const double old_x = _x[i], old_y = _y[i];
    const bool indexed = i < _blocks.count();
    // Needs the old values still in place, so it comes before the writes, and after_change comes
    // after them.
    if (indexed) _blocks.before_change(_x, _y, i);
    _x[i] = x;
    _y[i] = y;
    if (indexed) _blocks.after_change(_x, _y, i);
    ++_edits;
    // Points from _bounded on have not entered the bounds yet; bounds() will read their new
    // values.
    if (i >= _bounded) return;
    const bool was_finite = finite(old_x, old_y), is_finite = finite(x, y);
    // Adds 1 when a finite point becomes non-finite, subtracts 1 for the reverse, and otherwise
    // leaves the count alone. It stays right even while the bounds are stale.
    _nonfinite += (is_finite ? 0 : 1) - (was_finite ? 0 : 1);
    if (was_finite && (old_x == _bx0 || old_x == _bx1 || old_y == _by0 || old_y == _by1)) {
        _stale_bounds = true;  // the point may have held an edge: look again when asked
    } else if (is_finite && !_stale_bounds) {
        if (!_has_bounds) {
            _bx0 = _bx1 = x;
            _by0 = _by1 = y;
            _has_bounds = true;
        }
        _bx0 = std::min(_bx0, x);
        _bx1 = std::max(_bx1, x);
        _by0 = std::min(_by0, y);
        _by1 = std::max(_by1, y);
    }
}

void Points::erase(size_t i) {
    if (i >= size()) throw std::out_of_range("no such point");
    _x.erase_at(i);
    _y.erase_at(i);
    forget_index();  // every later point moved
}

void Points::clear() {
    _x.clear();
    _y.clear();
    forget_index();
}

void Points::forget_index() {
    ++_edits;
    _blocks.reset();
    _bounded = 0;
    _nonfinite = 0;
    _has_bounds = _stale_bounds = false;
}

// Values and their order stay the same, so the index and bounds are kept.
void Points::shrink_to_fit() {
    _x.shrink_to_fit();
    _y.shrink_to_fit();
}

void Points::index() const {
    if (_blocks.count() < size()) _blocks.extend(_x, _y, _blocks.count());
}

const BlockExtremes& Points::blocks() const {
    index();
    return _blocks;
}

void Points::rebound() const {
    _stale_bounds = false;
    // Completes the count for points appended since the last call. If the shortcut below applies,
    // _bounded equals size() and the loop in bounds() has nothing left to do.
    for (; _bounded < size(); ++_bounded)
        if (!finite(_x[_bounded], _y[_bounded])) ++_nonfinite;
    index();
    if (_nonfinite == 0 && !empty() && _blocks.usable()) {
        // Sorted and finite: the ends of x and the blocks' extremes of y, not a
        // pass over a curve of millions.
        _bx0 = _x.front();
        _bx1 = _x.back();
        _blocks.y_range(_by0, _by1);
        _has_bounds = true;
        return;
    }
    // No shortcut: starting from zero makes the loop in bounds() rebuild everything, including the
    // count.
    _bounded = 0;
    _nonfinite = 0;
    _has_bounds = false;
}

bool Points::bounds(double& xmin, double& xmax, double& ymin, double& ymax) const {
    if (_stale_bounds) rebound();
    for (; _bounded < size(); ++_bounded) {
        const double xi = _x[_bounded], yi = _y[_bounded];
        // One bad coordinate excludes the whole point: (1, 2), (NaN, 9), (3, 4) give x 1 to 3 and
        // y 2 to 4.
        if (!finite(xi, yi)) {
            ++_nonfinite;
            continue;
        }
        if (!_has_bounds) {
            _bx0 = _bx1 = xi;
            _by0 = _by1 = yi;
            _has_bounds = true;
            continue;
        }
        if (xi < _bx0) _bx0 = xi;
        if (xi > _bx1) _bx1 = xi;
        if (yi < _by0) _by0 = yi;
        if (yi > _by1) _by1 = yi;
    }
    // With no finite point the four outputs are left untouched.
    if (!_has_bounds) return false;
    xmin = _bx0;
    xmax = _bx1;
    ymin = _by0;
    ymax = _by1;
    return true;
}

}  // namespace plot
