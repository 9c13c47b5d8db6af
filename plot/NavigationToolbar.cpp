/*
 * Turns pointer drags and history commands into new axes limits and asks for redraws through a
 * callback. A drag runs through press, motion and release, measured against the transform saved at
 * the press, and a completed one records its view. Before using the history, these paths call
 * current_axes, which discards views that belong to another axes or to a time before a clear.
 */
#include "plot/NavigationToolbar.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "plot/Figure.h"
#include "plot/Save.h"

namespace plot {

NavigationToolbar::NavigationToolbar(Figure& fig) : _fig(fig) {}

// The stored pointer is only compared, never followed. The clear count is needed as well, because
// clearing can leave the same Axes object in place.
std::shared_ptr<Axes> NavigationToolbar::current_axes() {
    auto ax = _fig.axes();
    // A cleared or replaced axes is a new picture: its old views mean nothing.
    if (!ax || ax.get() != _history_axes || ax->clear_count() != _history_clear) {
        _views.clear();
        _pos = 0;
        _history_axes = ax.get();
        _history_clear = ax ? ax->clear_count() : 0;
    }
    return ax;
}

void NavigationToolbar::forget_history() {
    _views.clear();
    _pos = 0;
}

View NavigationToolbar::view_of(const Axes& ax) const { return {ax.get_xlim(), ax.get_ylim()}; }

// The callers pass a reference into _views. They have already called current_axes, so the call
// here does not empty the vector under that reference.
void NavigationToolbar::apply(const View& v) {
    auto ax = current_axes();
    if (!ax) return;
    ax->set_xlim(v.x.lo, v.x.hi);
    ax->set_ylim(v.y.lo, v.y.hi);
    if (_redraw) _redraw();
}

void NavigationToolbar::push_current() {
    auto ax = current_axes();
    if (!ax) return;
    const View v = view_of(*ax);
    // A new view replaces whatever lay ahead: with four views and _pos at 1, the last two are
    // dropped. The cut also leaves _pos at the last entry, so returning early on an equal view
    // keeps it valid.
    if (!_views.empty()) _views.resize(_pos + 1);
    if (!_views.empty() && _views.back() == v) return;
    _views.push_back(v);
    _pos = _views.size() - 1;
}

void NavigationToolbar::home() {
    current_axes();
    if (_views.empty()) return;
    _pos = 0;
    apply(_views[0]);
}

void NavigationToolbar::back() {
    current_axes();
    if (_views.empty() || _pos == 0) return;
    apply(_views[--_pos]);
}

void NavigationToolbar::forward() {
    current_axes();
    // Also covers an empty history, where _pos is 0.
    if (_pos + 1 >= _views.size()) return;
    apply(_views[++_pos]);
}

void NavigationToolbar::pan() {
    // Switching mode abandons a drag in progress without recording its view.
    end_drag();
    _mode = _mode == NAV_PAN ? NAV_NONE : NAV_PAN;
}

void NavigationToolbar::zoom() {
    end_drag();
    _mode = _mode == NAV_ZOOM ? NAV_NONE : NAV_ZOOM;
}

void NavigationToolbar::save_figure() {
    if (!_save_dialog) return;
    const auto path = _save_dialog();
    if (!path || path->empty()) return;
    try {
        plot::save_figure(_fig, *path);
    } catch (const std::exception& e) {
        if (_error_box) _error_box("Error saving file", e.what());
    }
}

void NavigationToolbar::end_drag() {
    if (_drag == DRAG_ZOOM && _redraw) _redraw();
    _drag = DRAG_NONE;
}

void NavigationToolbar::press(double px, double py, const Transform& tf) {
    if (_mode == NAV_NONE || tf.box.w < 1 || tf.box.h < 1 || !tf.box.contains(px, py)) return;
    auto ax = current_axes();
    if (!ax) return;
    if (_views.empty()) push_current();  // the home view
    // A copy, since panning changes the live limits. Measuring from the press each time keeps
    // small errors from adding up.
    _tf = tf;
    _x0 = _x1 = px;
    _y0 = _y1 = py;
    _drag = _mode == NAV_PAN ? DRAG_PAN : DRAG_ZOOM;
}

void NavigationToolbar::motion(double px, double py) {
    if (_drag == DRAG_NONE) return;
    _x1 = px;
    _y1 = py;
    if (_drag == DRAG_PAN) {
        auto ax = current_axes();
        if (!ax) return;
        // Limits follow the pointer: the data point under the press stays under it.
        const double dx = (px - _x0) / _tf.box.w * (_tf.xl.hi - _tf.xl.lo);
        // The sign differs from dx because pixel y runs down. With limits 0 to 10 over 400 pixels,
        // a drag of 40 to the right gives dx = 1 and limits -1 to 9, and 40 down gives dy = 1 and
        // limits 1 to 11.
        const double dy = (py - _y0) / _tf.box.h * (_tf.yl.hi - _tf.yl.lo);
        ax->set_xlim(_tf.xl.lo - dx, _tf.xl.hi - dx);
        ax->set_ylim(_tf.yl.lo + dy, _tf.yl.hi + dy);
    }
    if (_redraw) _redraw();
}

std::optional<Box> NavigationToolbar::rubber_band() const {
    if (_drag != DRAG_ZOOM) return std::nullopt;
    const Box& b = _tf.box;
    // The pointer may leave the axes during a drag; clamping keeps the zoom within the limits
    // shown.
    const double x0 = std::clamp(std::min(_x0, _x1), b.x, b.x + b.w);
    const double x1 = std::clamp(std::max(_x0, _x1), b.x, b.x + b.w);
    const double y0 = std::clamp(std::min(_y0, _y1), b.y, b.y + b.h);
    const double y1 = std::clamp(std::max(_y0, _y1), b.y, b.y + b.h);
    return Box{x0, y0, x1 - x0, y1 - y0};
}

void NavigationToolbar::release(double px, double py) {
    if (_drag == DRAG_NONE) return;
    motion(px, py);
    const Drag_e was = _drag;
    // Must be read before _drag is reset, since rubber_band returns nothing outside a zoom drag.
    const auto band = rubber_band();
    _drag = DRAG_NONE;
    if (was == DRAG_ZOOM) {
        if (_redraw) _redraw();  // the band goes away either way
        if (!band || band->w < kMinZoomPx || band->h < kMinZoomPx) return;
        auto ax = current_axes();
        if (!ax) return;
        // Left/bottom pixel edges map to the lower-limit end, so inverted axes stay inverted.
        ax->set_xlim(_tf.data_x(band->x), _tf.data_x(band->x + band->w));
        ax->set_ylim(_tf.data_y(band->y + band->h), _tf.data_y(band->y));
        if (_redraw) _redraw();
    }
    // Reached after a pan or an accepted zoom; a click that moved nothing adds no entry.
    push_current();
}

}  // namespace plot
