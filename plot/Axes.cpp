/*
 * Builds the contents of one plotting area and works out the limits it shows. Each artist enters
 * through adopt(), which sets its owner, gives it a running order number and reports the change;
 * drop(), clear() and the destructor undo the ownership. Changes are reported through touch(),
 * which raises a local count and the counter shared with the figure. Limits are computed on
 * request: while an axis autoscales, its getter derives them from the artists, otherwise it
 * returns the stored pair.
 */
#include "plot/Axes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "plot/Change.h"
#include "plot/Ticks.h"

namespace plot {

std::vector<double> histogram(std::span<const double> data, std::span<const double> edges, bool density) {
    if (edges.size() < 2) throw std::invalid_argument("a histogram needs at least two edges");
    const size_t bins = edges.size() - 1;
    std::vector<double> n(bins, 0.0);
    double counted = 0;
    for (double v : data) {
        // Written as a negated range test so that NaN, which fails both comparisons, is skipped
        // too.
        if (!(v >= edges.front() && v <= edges.back())) continue;
        // upper_bound finds the first edge above v: the bin holds its left edge.
        size_t b = static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
        // For edges 0, 1, 2 the value 2 gives b = 3, and the clamp puts it in the last bin, 1; the
        // value 1 gives b = 2 and also lands in bin 1.
        b = b == 0 ? 0 : std::min(b - 1, bins - 1);
        n[b] += 1;
        counted += 1;
    }
    // With 4 values counted, a bin of width 0.5 holding 3 of them becomes 3 / (4 * 0.5) = 1.5.
    if (density && counted > 0)
        for (size_t i = 0; i < bins; ++i) n[i] /= counted * (edges[i + 1] - edges[i]);
    return n;
}

std::vector<double> linspace(double a, double b, size_t n) {
    std::vector<double> v(n);
    if (n == 1) v[0] = a;
    // The last value is b itself, not a rounded sum, and n > 1 keeps the divisor n - 1 above zero.
    // From 0 to 1 with n = 5 the step is 0.25.
    for (size_t i = 0; n > 1 && i < n; ++i)
        v[i] = i + 1 == n ? b : a + (b - a) * static_cast<double>(i) / static_cast<double>(n - 1);
    return v;
}

// The style is copied here, so a later change of the current style does not alter this axes' own
// defaults. A null revision gives an axes that reports to no figure.
Axes::Axes(std::shared_ptr<std::uint64_t> revision) : _revision(std::move(revision)), _style(current_style()) {}

// Callers may hold artists longer than the axes lives, so each one's pointer back to it is
// cleared.
Axes::~Axes() {
    for (auto& a : _lines) a->_owner = nullptr;
    for (auto& a : _hlines) a->_owner = nullptr;
    for (auto& a : _texts) a->_owner = nullptr;
    for (auto& a : _bars) a->_owner = nullptr;
}

void Axes::touch() {
    ++_changes;
    if (_revision) ++*_revision;
}

// Leaves _changes alone, which is what sets a line's growth apart from other changes.
void Axes::touch_growth() {
    if (_revision) ++*_revision;
}

// Gives up only this axes' share of the counter; touch() goes on counting in _changes.
void Axes::detach_from_figure() { _revision.reset(); }

// One order sequence runs across all four lists, so artists of different kinds can be ranked by
// when they were added.
template <class T>
std::shared_ptr<T> Axes::adopt(std::shared_ptr<T> a, std::vector<std::shared_ptr<T>>& list) {
    a->_owner = this;
    a->_order = _next_order++;
    list.push_back(a);
    touch();
    return a;
}

std::shared_ptr<Line> Axes::plot(std::vector<double> x, std::vector<double> y, LineProps p) {
    return plot_from(x, y, std::move(p));
}

std::shared_ptr<Line> Axes::plot_from(std::span<const double> x, std::span<const double> y, LineProps p) {
    Rgba color;
    // Only a line without a colour of its own advances the cycle: plain, red, plain gives the
    // first cycle colour, red, then the second.
    if (p.color.empty()) {
        color =
            _style.color_cycle.empty() ? Rgba{} : to_color(_style.color_cycle[_cycle++ % _style.color_cycle.size()]);
    } else {
        color = to_color(p.color);
    }
    auto line = std::make_shared<Line>(color, p.width > 0 ? p.width : _style.line_width, p.style, std::move(p.label));
    // The points go in before adopt(), so the change it reports is that of a complete line.
    line->set_data(x, y);
    return adopt(std::move(line), _lines);
}

std::shared_ptr<HLine> Axes::axhline(double y, LineProps p) {
    // The default is looked up as "C0" in the style current at this call, and _cycle does not
    // move.
    const Rgba color = to_color(p.color.empty() ? "C0" : p.color);
    return adopt(std::make_shared<HLine>(y, color, p.width > 0 ? p.width : _style.line_width, p.style), _hlines);
}

std::shared_ptr<Text> Axes::text(double x, double y, std::string s, TextProps p) {
    if (p.family.empty()) p.family = _style.font_family;
    const double pts = font_points(p.size, _style.font_points);
    return adopt(std::make_shared<Text>(x, y, std::move(s), p, pts), _texts);
}

HistResult Axes::hist(std::span<const double> data, std::span<const double> edges, bool density, BarProps p) {
    HistResult r;
    // Runs first because it throws on fewer than two edges, before any bars are added.
    r.n = histogram(data, edges, density);
    r.edges.assign(edges.begin(), edges.end());
    r.bars = adopt(std::make_shared<BarContainer>(r.edges, r.n, p), _bars);
    return r;
}

void Axes::set_title(std::string s) {
    if (change(_title, std::move(s))) touch();
}
void Axes::set_xlabel(std::string s) {
    if (change(_xlabel, std::move(s))) touch();
}
void Axes::set_ylabel(std::string s) {
    if (change(_ylabel, std::move(s))) touch();
}
void Axes::legend(bool on) {
    if (change(_legend, on)) touch();
}

// Searches the lists in turn and stops at the first that holds the artist. An artist found in none
// of them changes no count.
void Axes::drop(Artist* a) {
    auto erase_from = [&](auto& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == a) {
                (*it)->_owner = nullptr;
                list.erase(it);
                return true;
            }
        return false;
    };
    if (erase_from(_lines) || erase_from(_hlines) || erase_from(_texts) || erase_from(_bars)) touch();
}

// The style, the order sequence and the link to the figure survive; the whole reset counts as one
// change.
void Axes::clear() {
    for (auto& a : _lines) a->_owner = nullptr;
    for (auto& a : _hlines) a->_owner = nullptr;
    for (auto& a : _texts) a->_owner = nullptr;
    for (auto& a : _bars) a->_owner = nullptr;
    _lines.clear();
    _hlines.clear();
    _texts.clear();
    _bars.clear();
    _title.clear();
    _xlabel.clear();
    _ylabel.clear();
    _legend = false;
    _xlim = _ylim = Limits{};
    _auto_x = _auto_y = true;
    _cycle = 0;
    ++_clear_count;
    touch();
}

Limits Axes::auto_limits(bool for_x) const {
    bool any = false;
    double lo = 0, hi = 0;
    bool sticky_zero = false;
    auto take = [&](double a, double b) {
        // One infinite or NaN end discards the whole pair, so it cannot spoil the limits found so
        // far.
        if (!std::isfinite(a) || !std::isfinite(b)) return;
        if (!any) {
            lo = a;
            hi = b;
            any = true;
        } else {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    };
    for (const auto& l : _lines) {
        double x0, x1, y0, y1;
        if (l->bounds(x0, x1, y0, y1)) for_x ? take(x0, x1) : take(y0, y1);
    }
    if (!for_x)
        for (const auto& h : _hlines) take(h->y(), h->y());
    for (const auto& b : _bars) {
        if (b->size() == 0) continue;
        if (for_x) {
            take(b->edges().front(), b->edges().back());
            continue;
        }
        // Each bar spans from zero to its height, whichever side that is on. A NaN height fails
        // both comparisons and counts as 0..0.
        for (double h : b->heights()) take(std::min(0.0, h), std::max(0.0, h));
        sticky_zero = true;
    }
    // With nothing to measure, the stored limits stand: 0..1 at first, or the last ones set.
    if (!any) return (for_x ? _xlim : _ylim);
    auto [a, b] = nonsingular(lo, hi);
    const double m = (b - a) * _style.margin;
    Limits r{a - m, b + m};
    // Bars grow from zero: the margin must not open a gap below them.
    if (sticky_zero && lo == 0.0 && r.lo < 0) r.lo = 0;
    // The mirrored case: bars from -10 to 0 with a margin of 0.05 would end at 0.5 and are cut
    // back to 0. If a line reaches above zero, hi is no longer 0 and the margin stays.
    if (sticky_zero && hi == 0.0 && r.hi > 0) r.hi = 0;
    return r;
}

Limits Axes::get_xlim() const { return _auto_x ? auto_limits(true) : _xlim; }
Limits Axes::get_ylim() const { return _auto_y ? auto_limits(false) : _ylim; }

void Axes::set_lim(bool for_x, std::optional<double> lo, std::optional<double> hi) {
    if ((lo && !std::isfinite(*lo)) || (hi && !std::isfinite(*hi)))
        throw std::invalid_argument("axis limits must be finite");
    // Must be read before the autoscale flag is cleared, so that an end not given keeps what is
    // shown: autoscaled 0..10 with only lo = 2 becomes 2..10.
    const Limits shown = for_x ? get_xlim() : get_ylim();
    Limits now = shown;
    if (lo) now.lo = *lo;
    if (hi) now.hi = *hi;
    (for_x ? _xlim : _ylim) = now;
    (for_x ? _auto_x : _auto_y) = false;
    // Limits already shown (set before, or reached by autoscale) draw the same picture.
    if (now != shown) touch();
}

void Axes::set_xlim(std::optional<double> lo, std::optional<double> hi) { set_lim(true, lo, hi); }
void Axes::set_ylim(std::optional<double> lo, std::optional<double> hi) { set_lim(false, lo, hi); }

void Axes::autoscale(bool on) {
    if (!on) {
        // Freezes the limits now shown; without this, switching off would bring back whatever pair
        // was stored earlier.
        _xlim = get_xlim();
        _ylim = get_ylim();
    }
    // Taken before the flags change and compared after, so a switch that leaves the view as it was
    // costs no redraw.
    const Limits x = get_xlim(), y = get_ylim();
    _auto_x = _auto_y = on;
    if (get_xlim() != x || get_ylim() != y) touch();
}

}  // namespace plot
