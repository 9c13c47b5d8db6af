/*
 * Applies changes to the things an axes draws and passes word of them up to the owning axes.
 * Setters call touch() only when change() reports a difference, so setting the same value again
 * asks for no redraw. A line reads its points from its own store or from a shared one. Growth at
 * the end takes the cheap path through touch_growth(), while other changes to the points go
 * through restart(), which also drops the cached reduction. An artist without an owner still takes
 * changes but notifies nobody.
 */
#include "plot/Artists.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "plot/Axes.h"
#include "plot/Change.h"

namespace plot {

LineStyle_e parse_line_style(std::string_view s) {
    if (s == "-" || s == "solid") return LS_SOLID;
    if (s == "--" || s == "dashed") return LS_DASHED;
    if (s == ":" || s == "dotted") return LS_DOTTED;
    if (s == "-." || s == "dashdot") return LS_DASHDOT;
    throw std::invalid_argument("invalid line style: '" + std::string(s) + "'");
}

double font_points(std::string_view size, double base_points) {
    static constexpr struct {
        std::string_view name;
        double scale;
    } kSizes[] = {{"xx-small", 0.579}, {"x-small", 0.694}, {"small", 0.833},   {"medium", 1.0},
                  {"large", 1.2},      {"x-large", 1.44},  {"xx-large", 1.728}};
    for (const auto& s : kSizes)
        if (s.name == size) return base_points * s.scale;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string text(size);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be the number, so "12pt" fails, as do "0", "-3", "inf" and "nan". With a
    // base of 10, "large" gives 12 points, and "12" gives 12 whatever the base.
    if (!text.empty() && end == text.c_str() + text.size() && v > 0 && std::isfinite(v)) return v;
    throw std::invalid_argument("invalid font size: '" + text + "'");
}

void Artist::remove() {
    if (_owner) _owner->drop(this);
}

void Artist::touch() {
    ++_revision;
    if (_owner) _owner->touch();
}

// Leaves _revision alone, so a reader comparing revisions does not take added points for a change
// of looks.
void Artist::touch_growth() {
    if (_owner) _owner->touch_growth();
}

Line::Line(Rgba color, double width, LineStyle_e style, std::string label)
    : _color(color), _width(width), _style(style), _label(std::move(label)) {}

bool Line::extends_current(std::span<const double> x, std::span<const double> y) const {
    const auto& xs = this->x();
    const auto& ys = this->y();
    const size_t n = xs.size();
    // Fewer points than now can never be an extension. An empty line is extended by any input, and
    // data equal to the current points counts as an extension by nothing.
    if (x.size() < n || y.size() < n) return false;
    // Bitwise, so a NaN gap kept in place still counts as the same point.
    return n == 0 || (std::memcmp(x.data(), xs.data(), n * sizeof(double)) == 0 &&
                      std::memcmp(y.data(), ys.data(), n * sizeof(double)) == 0);
}

ReducedPath& Line::reduced() const {
    const Points& p = points();
    // The cache belongs to one Points object at one edit count. Moving between own and shared
    // points changes the address; edits in place show in the count.
    if (&p != _reduced_of || p.edits() != _reduced_edits) {
        _reduced.reset();
        _reduced_of = &p;
        _reduced_edits = p.edits();
    }
    return _reduced;
}

// Call it after the new points are in place, since it keys the cache to what points() returns now.
// set_data needs it because refilling _own keeps the address that reduced() compares.
void Line::restart() {
    _reduced.reset();
    _reduced_of = &points();
    _reduced_edits = points().edits();
    touch();
}

void Line::own_points() {
    if (!_shared) return;
    _own = *_shared;
    _shared.reset();
}

void Line::share_data(std::shared_ptr<const Points> points) {
    if (!points) throw std::invalid_argument("no points to share");
    _shared = std::move(points);
    _own = Points();
    // Records the state being shared, so the first sync() reports only what happened after this
    // call.
    _synced_size = _shared->size();
    _synced_edits = _shared->edits();
    restart();
}

void Line::sync() {
    if (!_shared) return;
    const size_t n = _shared->size();
    const std::uint64_t edits = _shared->edits();
    // Edits are tested before growth because points that were both edited and extended need the
    // full restart. From 100 to 120 points with the same edit count is plain growth; no difference
    // asks for nothing.
    if (edits != _synced_edits || n < _synced_size)
        restart();
    else if (n > _synced_size)
        touch_growth();
    _synced_size = n;
    _synced_edits = edits;
}

void Line::set_data(const std::vector<double>& x, const std::vector<double>& y) {
    set_data(std::span<const double>(x), std::span<const double>(y));
}

void Line::set_data(std::span<const double> x, std::span<const double> y) {
    if (x.size() != y.size()) throw std::invalid_argument("x and y must have the same length");
    if (extends_current(x, y)) {
        const size_t n = this->x().size();
        append(x.subspan(n), y.subspan(n));
        return;
    }
    Points fresh(x, y);  // before letting the current points go: x may be a view of them
    _own = std::move(fresh);
    _shared.reset();
    restart();
}

void Line::set_data(std::vector<double>&& x, std::vector<double>&& y) {
    if (x.size() != y.size()) throw std::invalid_argument("x and y must have the same length");
    // Wrapping the lists in spans selects the copying overload; passing them on as rvalues would
    // call this one again.
    set_data(std::span<const double>(x), std::span<const double>(y));
    // The caller gave its lists away: they are not kept, so their memory goes now.
    std::vector<double>().swap(x);
    std::vector<double>().swap(y);
}

void Line::append(std::span<const double> x, std::span<const double> y) {
    if (x.size() != y.size()) throw std::invalid_argument("x and y must have the same length");
    // Returns before own_points(), so handing over nothing new leaves a sharing line sharing.
    if (x.empty()) return;
    // own_points() lets go of _shared, which may be the last reference; this one keeps the memory
    // behind x and y alive until they are copied.
    const std::shared_ptr<const Points> keep = _shared;  // x and y may be views of them
    own_points();
    _own.append(x, y);
    touch_growth();
}

void Line::set_color(std::string_view c) {
    if (change(_color, to_color(c))) touch();
}
void Line::set_width(double points) {
    if (change(_width, points)) touch();
}
void Line::set_style(LineStyle_e s) {
    if (change(_style, s)) touch();
}
void Line::set_label(std::string label) {
    if (change(_label, std::move(label))) touch();
}

HLine::HLine(double y, Rgba color, double width, LineStyle_e style)
    : _y(y), _color(color), _width(width), _style(style) {}
void HLine::set_y(double y) {
    if (change(_y, y)) touch();
}
void HLine::set_color(std::string_view c) {
    if (change(_color, to_color(c))) touch();
}

Text::Text(double x, double y, std::string text, const TextProps& p, double points)
    : _x(x),
      _y(y),
      _text(std::move(text)),
      _color(to_color(p.color)),
      _ha(p.ha),
      _va(p.va),
      _family(p.family),
      _points(points),
      _coords(p.coords) {}

void Text::set_position(double x, double y) {
    // Done first and kept, because || would skip the second change() once the first had returned
    // true. Both coordinates are stored, with one touch() at most.
    const bool moved_x = change(_x, x);
    if (change(_y, y) || moved_x) touch();
}
void Text::set_x(double x) {
    if (change(_x, x)) touch();
}
void Text::set_y(double y) {
    if (change(_y, y)) touch();
}
void Text::set_text(std::string text) {
    if (change(_text, std::move(text))) touch();
}
void Text::set_color(std::string_view c) {
    if (change(_color, to_color(c))) touch();
}
void Text::set_family(std::string family) {
    if (change(_family, std::move(family))) touch();
}
void Text::set_points(double points) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(points > 0) || !std::isfinite(points)) throw std::invalid_argument("invalid font size");
    if (change(_points, points)) touch();
}

void Text::set_size(std::string_view size) {
    // The name is turned into points here and only the points are kept, so the text does not
    // follow a later change of the style's font size.
    set_points(font_points(size, (owner() ? owner()->style() : current_style()).font_points));
}

BarContainer::BarContainer(std::vector<double> edges, std::vector<double> heights, const BarProps& p)
    : _edges(std::move(edges)),
      _heights(std::move(heights)),
      _face(to_color(p.face)),
      _edge(to_color(p.edge)),
      _edge_width(p.edge_width) {
    // Bar i spans edges i and i + 1, so three bars need four edges. The members are checked, as
    // the parameters have already been moved from.
    if (_edges.size() != _heights.size() + 1) throw std::invalid_argument("bars need one edge more than heights");
    // Multiplies the colour's own opacity: 0.5 with an alpha of 0.5 gives 0.25.
    _face.a *= p.alpha;
    _edge.a *= p.alpha;
}

void BarContainer::set_height(size_t i, double h) {
    if (change(_heights.at(i), h)) touch();
}

void BarContainer::set_heights(std::span<const double> heights) {
    bool changed = false;
    // change() stands left of the || so that every height is stored; the other way round, the loop
    // would stop storing after the first difference. Bars beyond a shorter input keep their
    // height.
    for (size_t i = 0; i < heights.size() && i < _heights.size(); ++i)
        changed = change(_heights[i], heights[i]) || changed;
    if (changed) touch();
}

}  // namespace plot
