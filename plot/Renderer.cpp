/*
 * Draws a figure onto a cairo context, with pango for the text, back to front: faces, grid, bars
 * and curves, then axes edge, ticks, captions, texts and legend. render does it all in one pass.
 * render_frame serves live drawing: it keeps an image of what lies under the curves in _frame and,
 * if points were only appended since the last frame, repaints just the columns they touched. Both
 * compute the layout first and hand it on in a Scene, so the drawing steps work from the same
 * positions. Long curves go through the line's ReducedPath, and laid-out texts are cached for
 * measuring and drawing.
 */
#include "plot/Renderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "plot/Figure.h"
#include "plot/Growth.h"

namespace plot {
namespace {

void set_rgba(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Dash lengths in multiples of the line width.
void set_dash(cairo_t* cr, LineStyle_e s, double lw) {
    static const double kDashed[] = {3.7, 1.6}, kDotted[] = {1.0, 1.65}, kDashDot[] = {6.4, 1.6, 1.0, 1.6};
    const double* d = nullptr;
    int n = 0;
    if (s == LS_DASHED) d = kDashed, n = 2;
    if (s == LS_DOTTED) d = kDotted, n = 2;
    if (s == LS_DASHDOT) d = kDashDot, n = 4;
    double scaled[4];
    // At width 2 a dashed line gets 7.4 on and 3.2 off; below width 1 the pattern stops shrinking.
    // A solid line has n = 0, which turns dashing off in cairo.
    for (int i = 0; i < n; ++i) scaled[i] = d[i] * std::max(lw, 1.0);
    cairo_set_dash(cr, scaled, n, 0);
}

// Far-off points would overflow cairo's fixed-point coordinates.
double clamp_px(double v) { return std::clamp(v, -1e6, 1e6); }

}  // namespace

// cairo rasterizes an antialiased slanted stroke row by row over all its
// edges within the clip: clipped to a strip of columns that cuts through it,
// the same stroke comes out up to a few levels apart in the strip. Column
// bars, level lines and text do not: only slanted strokes that the strip's
// sides cut are noted, and such a frame is drawn over the whole box instead.
struct ColumnStrip {
    double lo = 0, hi = 0;
    bool cut = false;
    // A stroke reaching from x0 to x1 (its pen included).
    void stroke(double x0, double x1) {
        // For a strip from 100 to 120, a stroke from 90 to 110 is cut; one from 102 to 118 lies
        // within and one from 0 to 50 misses it. An infinite side cannot be crossed.
        if (x1 > lo && x0 < hi && (x0 < lo || x1 > hi)) cut = true;
    }
};

namespace {

// A horizontal or vertical stroke centred on the pixel grid covers whole rows
// instead of smearing into a pale double line.
double snap(double v, double lw) {
    // An odd width centres on a pixel, an even one on a pixel edge: 10.3 becomes 10.5 at width 1
    // and covers row 10, and 10 at width 2, covering rows 9 and 10. Widths under 1 count as 1.
    const long whole = std::max(1L, std::lround(lw));
    return whole % 2 ? std::floor(v) + 0.5 : std::round(v);
}

struct ColumnSpan {
    double x, top, bottom;  // one pixel wide from x, top < bottom
};

// Column bars on whole pixel columns: the whole pixels they cover go in one
// fill without antialiasing, the part-covered pixel at either end in a few
// fills by how much of it is covered. Left to cairo's antialiasing, a
// thousand thin bars cost half of a live frame.
void fill_spans(cairo_t* cr, const std::vector<ColumnSpan>& spans, Rgba color) {
    constexpr int kLevels = 8;
    std::vector<double> ends[kLevels + 1];  // x, row per pixel, by coverage level
    auto end_pixel = [&](double x, double row, double covered) {
        // Coverage is rounded to eighths, so at most eight fills serve all the ends; less than a
        // sixteenth rounds to level 0 and is dropped.
        const int level = static_cast<int>(std::lround(covered * kLevels));
        if (level > 0) ends[level].insert(ends[level].end(), {x, row});
    };
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const ColumnSpan& sp : spans) {
        // From 10.3 to 14.6, rows 11 to 13 are filled whole, row 10 is covered 0.7 (level 6) and
        // row 14 is covered 0.6 (level 5). An end on a whole pixel covers 0 and adds nothing.
        const double first = std::ceil(sp.top), last = std::floor(sp.bottom);
        if (first > last) {  // inside one pixel row
            end_pixel(sp.x, last, sp.bottom - sp.top);
            continue;
        }
        if (last > first) cairo_rectangle(cr, sp.x, first, 1, last - first);
        end_pixel(sp.x, first - 1, first - sp.top);
        end_pixel(sp.x, last, sp.bottom - last);
    }
    set_rgba(cr, color);
    cairo_fill(cr);
    for (int level = 1; level <= kLevels; ++level) {
        if (ends[level].empty()) continue;
        for (size_t k = 0; k + 1 < ends[level].size(); k += 2)
            cairo_rectangle(cr, ends[level][k], ends[level][k + 1], 1, 1);
        Rgba c = color;
        // Without antialiasing, partial coverage is expressed as alpha: level 4 paints at half of
        // the colour's own alpha.
        c.a *= static_cast<double>(level) / kLevels;
        set_rgba(cr, c);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// A dense solid line as one bar per pixel column, spanning every y the line
// reaches there: stroking thousands of near-vertical zigzags is what makes a
// long curve slow, and the bars look the same at this density. Connections
// that skip columns (gaps, points beside the view) are stroked.
void fill_columns(cairo_t* cr, const Line& line, const Transform& tf, double lw, ColumnStrip* strip) {
    const auto& xs = line.x();
    const auto& ys = line.y();
    const ReducedPath& red = line.reduced();
    const ColumnMap& map = red.map();
    const double half = lw / 2;
    long col = LONG_MIN, prev_col = LONG_MIN;
    double lo = 0, hi = 0, prev_py = 0, prev_px = 0;
    bool have_prev = false;
    std::vector<double> links;  // x0 y0 x1 y1 of stroked connections
    std::vector<ColumnSpan> spans;
    const double x0 = std::floor(tf.box.x);
    auto flush = [&] {
        // Columns -1 and map.columns gather the points beside the view and get no bar. Half the
        // line width is added at either end because the bar stands for the pen, not just its
        // centre.
        if (col >= 0 && col < map.columns) spans.push_back({x0 + static_cast<double>(col), lo - half, hi + half});
    };
    for (size_t i : red.vertices()) {
        if (i == ReducedPath::kBreak) {
            have_prev = false;
            continue;
        }
        const double px = clamp_px(tf.px(xs[i])), py = clamp_px(tf.py(ys[i]));
        // The same formula as in ReducedPath, so a vertex lands in the column it was reduced in.
        const long c = static_cast<long>(
            std::clamp(std::floor((xs[i] - map.x0) * map.scale), -1.0, static_cast<double>(map.columns)));
        if (c != col) {
            // The finished bar goes out before col, lo and hi are taken over by the new column.
            flush();
            prev_col = col;
            col = c;
            lo = hi = py;
            const bool inside = c >= 0 && c < map.columns && prev_col >= 0 && prev_col < map.columns;
            // Neighbouring bars are joined by stretching the new one to the previous point:
            // leaving column 5 at y 40 and entering column 6 at 60 makes the new bar start out as
            // 40 to 60. Other connections become stroked links.
            if (have_prev && inside && (c - prev_col == 1 || prev_col - c == 1)) {
                lo = std::min(lo, prev_py);
                hi = std::max(hi, prev_py);
            } else if (have_prev) {
                links.insert(links.end(), {prev_px, prev_py, px, py});
            }
        } else {
            lo = std::min(lo, py);
            hi = std::max(hi, py);
        }
        prev_px = px;
        prev_py = py;
        have_prev = true;
    }
    flush();
    fill_spans(cr, spans, line.color());
    set_rgba(cr, line.color());
    double left = INFINITY, right = -INFINITY;
    for (size_t k = 0; k + 3 < links.size(); k += 4) {
        cairo_move_to(cr, links[k], links[k + 1]);
        cairo_line_to(cr, links[k + 2], links[k + 3]);
        left = std::min({left, links[k], links[k + 2]});
        right = std::max({right, links[k], links[k + 2]});
    }
    // Without links, left stays above right and nothing is noted. The margin is half the pen and
    // one pixel more.
    if (strip && left <= right) strip->stroke(left - lw / 2 - 1, right + lw / 2 + 1);
    cairo_set_line_width(cr, lw);
    // A line drawn earlier may have left its dashes set on cr.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);
}

// Images in memory and windows on screen, as against vector files.
bool on_pixel_grid(cairo_t* cr) {
    const cairo_surface_type_t t = cairo_surface_get_type(cairo_get_target(cr));
    return t == CAIRO_SURFACE_TYPE_IMAGE || t == CAIRO_SURFACE_TYPE_XLIB;
}

void stroke_line(cairo_t* cr, const Line& line, const Transform& tf, double dpi, ColumnStrip* strip) {
    const auto& xs = line.x();
    const auto& ys = line.y();
    if (xs.size() < 2) return;
    const double lw = points_to_px(line.width(), dpi);
    const int columns = static_cast<int>(std::ceil(tf.box.w));
    const bool reduced = drawn_reduced(xs.size(), tf);
    if (reduced) {
        // feed takes only the points added since the last call unless the map changed or the line
        // shrank. A box 500 px wide showing 0 to 10 gives 50 columns per data unit; an inverted
        // axis gives a negative scale.
        line.reduced().feed(xs, ys, ColumnMap{tf.xl.lo, tf.box.w / (tf.xl.hi - tf.xl.lo), columns}, &line.blocks());
        // Column bars are exact only on a pixel grid: a PDF or SVG zoomed in
        // would show them as a staircase, so vector files get the reduced path.
        if (line.style() == LS_SOLID && on_pixel_grid(cr)) {
            fill_columns(cr, line, tf, lw, strip);
            return;
        }
    }
    bool pen_down = false;
    double left = INFINITY, right = -INFINITY;
    auto point = [&](size_t i) {
        const double x = xs[i], y = ys[i];
        // A NaN draws nothing and makes the next valid point start a new subpath.
        if (std::isnan(x) || std::isnan(y)) {
            pen_down = false;
            return;
        }
        const double px = clamp_px(tf.px(x)), py = clamp_px(tf.py(y));
        left = std::min(left, px);
        right = std::max(right, px);
        if (pen_down)
            cairo_line_to(cr, px, py);
        else
            cairo_move_to(cr, px, py);
        pen_down = true;
    };
    if (reduced) {
        for (size_t i : line.reduced().vertices()) {
            if (i == ReducedPath::kBreak)
                pen_down = false;
            else
                point(i);
        }
    } else {
        for (size_t i = 0; i < xs.size(); ++i) point(i);
    }
    // The extent of the whole path counts, not that of each segment: a curve that starts left of
    // the strip and reaches into it is noted as cut, and redraw then returns false.
    if (strip && left <= right) strip->stroke(left - lw / 2 - 1, right + lw / 2 + 1);
    set_rgba(cr, line.color());
    cairo_set_line_width(cr, lw);
    set_dash(cr, line.style(), lw);
    cairo_stroke(cr);
}

void fill_bars(cairo_t* cr, const BarContainer& bars, const Transform& tf, double dpi) {
    const auto& e = bars.edges();
    const auto& h = bars.heights();
    for (size_t i = 0; i < h.size(); ++i) {
        // Edges must hold one entry more than heights: bar i lies between e[i] and e[i + 1].
        const double x0 = tf.px(e[i]), x1 = tf.px(e[i + 1]);
        const double y0 = tf.py(0), y1 = tf.py(h[i]);
        // Minimum and absolute difference keep the rectangle upright for negative heights and
        // inverted axes; the size is taken after clamping so that it fits the clamped corner.
        cairo_rectangle(cr, clamp_px(std::min(x0, x1)), clamp_px(std::min(y0, y1)),
                        std::abs(clamp_px(x1) - clamp_px(x0)), std::abs(clamp_px(y1) - clamp_px(y0)));
    }
    set_rgba(cr, bars.face());
    cairo_fill_preserve(cr);
    set_rgba(cr, bars.edge());
    cairo_set_line_width(cr, points_to_px(bars.edge_width(), dpi));
    cairo_stroke(cr);
}

// Across the whole box at data y.
void stroke_hline(cairo_t* cr, const HLine& h, const Transform& tf, double dpi) {
    const double lw = points_to_px(h.width(), dpi);
    const double y = snap(clamp_px(tf.py(h.y())), lw);
    cairo_move_to(cr, tf.box.x, y);
    cairo_line_to(cr, tf.box.x + tf.box.w, y);
    set_rgba(cr, h.color());
    cairo_set_line_width(cr, lw);
    set_dash(cr, h.style(), lw);
    cairo_stroke(cr);
}

}  // namespace

Renderer::Renderer() {
    _ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(_ctx, fo);
    cairo_font_options_destroy(fo);
}

Renderer::~Renderer() {
    for (auto& [k, l] : _layouts) g_object_unref(l);
    g_object_unref(_ctx);
    if (_image) cairo_surface_destroy(_image);
}

// Returns a layout the cache owns, so callers neither free nor keep it: a later miss may empty the
// cache. Calling again at once with the same arguments is a hit and leaves the pointer valid.
PangoLayout* Renderer::layout_for(std::string_view text, std::string_view family, double pixels) const {
    std::string key(family);
    key += '\x1f';
    // Sizes are told apart in 64ths of a pixel: 12 and 12.004 both give 768 and share the layout
    // made first. The separators keep family, size and text from running together.
    key += std::to_string(static_cast<long>(std::lround(pixels * 64)));
    key += '\x1f';
    key += text;
    auto it = _layouts.find(key);
    if (it != _layouts.end()) return it->second;
    // A chart's texts change slowly; a bound keeps a long session's cache small.
    if (_layouts.size() > 512) {
        for (auto& [k, l] : _layouts) g_object_unref(l);
        _layouts.clear();
    }
    PangoLayout* l = pango_layout_new(_ctx);
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, std::string(family).c_str());
    pango_font_description_set_absolute_size(fd, pixels * PANGO_SCALE);
    pango_layout_set_font_description(l, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
    _layouts.emplace(std::move(key), l);
    return l;
}

TextExtent Renderer::measure(std::string_view text, std::string_view family, double pixels) const {
    PangoLayout* l = layout_for(text, family, pixels);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE),
            pango_layout_get_baseline(l) / double(PANGO_SCALE)};
}

void Renderer::draw_text(cairo_t* cr, std::string_view text, std::string_view family, double pixels, double x, double y,
                         int ha, int va, double angle) const {
    if (text.empty()) return;
    PangoLayout* l = layout_for(text, family, pixels);
    // The same key as above, so this finds the layout just returned and cannot empty the cache
    // under l.
    const TextExtent e = measure(text, family, pixels);
    // The offset moves the text's top left corner from the anchor: for a width of 40, dx is 0, -20
    // or -40 for left, centre and right.
    double dx = ha == HA_LEFT ? 0 : ha == HA_CENTER ? -e.width / 2 : -e.width;
    double dy = va == VA_TOP ? 0 : va == VA_CENTER ? -e.height / 2 : va == VA_BOTTOM ? -e.height : -e.baseline;
    cairo_save(cr);
    // Moving the origin first makes the text turn about its anchor, with dx and dy applied along
    // the turned axes.
    cairo_translate(cr, x, y);
    if (angle != 0) cairo_rotate(cr, angle);
    cairo_move_to(cr, dx, dy);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
}

// The renderer keeps ownership of the returned surface. It is reused while the size stays the
// same, so the next call paints over the picture, and a new size destroys it.
cairo_surface_t* Renderer::render_image(const Figure& fig) {
    if (!_image || cairo_image_surface_get_width(_image) != fig.width() ||
        cairo_image_surface_get_height(_image) != fig.height()) {
        if (_image) cairo_surface_destroy(_image);
        _image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fig.width(), fig.height());
    }
    cairo_t* cr = cairo_create(_image);
    render(fig, cr);
    cairo_destroy(cr);
    // Drawing must be finished before the caller reads the pixels directly.
    cairo_surface_flush(_image);
    return _image;
}

FigureLayout Renderer::render(const Figure& fig, cairo_t* cr) {
    FigureLayout L = compute_layout(fig, *this);
    cairo_save(cr);
    set_rgba(cr, fig.face());
    cairo_paint(cr);
    if (const auto ax = fig.axes()) {
        const Scene sc{cr, L, *ax, ax->style(), fig.dpi()};
        set_rgba(cr, to_color(sc.st.axes_face));
        cairo_rectangle(cr, L.tf.box.x, L.tf.box.y, L.tf.box.w, L.tf.box.h);
        cairo_fill(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        draw_grid(sc);
        draw_data(sc, DATA_ALL);
        draw_over(sc);
    }
    cairo_restore(cr);
    return _last = L;
}

// What the last live frame was drawn from, and its layer under the curves.
struct Renderer::Frame {
    cairo_surface_t* under = nullptr;
    int width = 0, height = 0;
    cairo_format_t format = CAIRO_FORMAT_INVALID;
    double dpi = 0;
    Rgba face;
    // Does not keep the axes alive; once they are gone lock gives null, so new axes are not taken
    // for the old ones, even at the same address.
    std::weak_ptr<const Axes> axes;
    FigureLayout layout;
    // The pointers are only compared, never followed, so the artists may be gone by the next
    // frame.
    std::vector<std::pair<const Artist*, std::uint64_t>> under_artists;  // and their revisions
    std::uint64_t changes = 0;                                           // the axes' count
    std::vector<size_t> drawn;                                           // points per line
    std::vector<std::uint64_t> edits;                                    // their edit counts
    // Set once a full live frame has been painted; without it there is no picture to add to.
    bool shown = false;

    Frame() = default;
    // The destructor frees the surface, so a copy would free it twice.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() {
        if (under) cairo_surface_destroy(under);
    }
};

namespace {

// Bars, and reference lines added before the first curve, lie under every curve.
std::vector<std::pair<const Artist*, std::uint64_t>> under_artists(const Axes& ax) {
    std::vector<std::pair<const Artist*, std::uint64_t>> out;
    for (const auto& b : ax.bars()) out.emplace_back(b.get(), b->revision());
    // The same rule as lead in draw_data: both must agree, or a change to a reference line in the
    // kept layer would go unnoticed.
    for (const auto& h : ax.hlines())
        if (ax.lines().empty() || h->order() < ax.lines().front()->order()) out.emplace_back(h.get(), h->revision());
    return out;
}

}  // namespace

// Paints a live frame and returns the area it painted, which is empty when the new points changed
// nothing visible. holds_last is the caller's word that the target still shows the last frame's
// pixels; if that is wrong, everything outside the repainted strip stays stale.
Box Renderer::render_frame(const Figure& fig, cairo_t* cr, bool holds_last) {
    const double W = fig.width(), H = fig.height();
    const Box whole{0, 0, W, H};
    cairo_surface_t* target = cairo_get_target(cr);
    const auto ax = fig.axes();
    if (!_frame) _frame = std::make_unique<Frame>();
    Frame& f = *_frame;
    if (!ax || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        // render bypasses the kept state, so the next live frame has to be a full one.
        f.shown = false;
        render(fig, cr);
        return whole;
    }
    FigureLayout L = compute_layout(fig, *this);
    const Scene sc{cr, L, *ax, ax->style(), fig.dpi()};
    const cairo_format_t format = cairo_image_surface_get_format(target);
    // If one of these differs, the kept layer is painted again and no strip is tried.
    const bool same_view = f.under && f.width == fig.width() && f.height == fig.height() && f.format == format &&
                           f.dpi == fig.dpi() && f.face == fig.face() && f.axes.lock() == ax && f.layout == L;
    _last = L;
    // The size check also lets grown_rect index the kept counts by line.
    if (same_view && holds_last && f.shown && f.changes == ax->changes() && f.drawn.size() == ax->lines().size()) {
        if (auto rect = grown_rect(fig, L)) {
            // Only the point counts move on; grown_rect has just found the edit counts equal.
            for (size_t i = 0; i < f.drawn.size(); ++i) f.drawn[i] = ax->lines()[i]->x().size();
            if (rect->w <= 0) return *rect;
            // A slanted stroke crossed the strip's side, so the whole box is painted over; with
            // that rectangle no side can cut and the second call succeeds.
            if (!redraw(sc, *rect, f.under)) {
                rect = L.tf.box;
                redraw(sc, *rect, f.under);
            }
            return *rect;
        }
    }
    auto under = under_artists(*ax);
    if (!same_view || f.under_artists != under) {
        if (!f.under || f.width != fig.width() || f.height != fig.height() || f.format != format) {
            if (f.under) cairo_surface_destroy(f.under);
            f.under = cairo_image_surface_create(format, fig.width(), fig.height());
        }
        cairo_t* ucr = cairo_create(f.under);
        draw_under(Scene{ucr, L, *ax, ax->style(), fig.dpi()}, fig.face());
        cairo_destroy(ucr);
        cairo_surface_flush(f.under);
        f.width = fig.width();
        f.height = fig.height();
        f.format = format;
        f.dpi = fig.dpi();
        f.face = fig.face();
        f.axes = ax;
        f.layout = L;
        f.under_artists = std::move(under);
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, f.under, 0, 0);
    // Replaces the target's pixels instead of blending, so a translucent face does not let the old
    // frame through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    draw_data(sc, DATA_OVER);
    draw_over(sc);
    cairo_restore(cr);
    f.changes = ax->changes();
    // Filled together, one entry per line in the same order, as grown_rect compares them by index.
    f.drawn.clear();
    f.edits.clear();
    for (const auto& line : ax->lines()) {
        f.drawn.push_back(line->x().size());
        f.edits.push_back(line->points().edits());
    }
    f.shown = true;
    return whole;
}

bool Renderer::redraw(const Scene& sc, const Box& rect, cairo_surface_t* under) const {
    cairo_t* cr = sc.cr;
    // A side on the box's own side cuts nothing: the box clips every frame.
    const Box& b = sc.L.tf.box;
    // For a box from 50 to 550 and a strip from 530 to 550, lo is 530 and hi infinite: only the
    // left side can cut.
    ColumnStrip strip{rect.x > b.x ? rect.x : -INFINITY, rect.x + rect.w < b.x + b.w ? rect.x + rect.w : INFINITY};
    Scene in_rect = sc;
    if (!(rect == sc.L.tf.box)) in_rect.strip = &strip;
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, under, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    draw_data(in_rect, DATA_OVER);
    // Painting the kept layer wiped the axes edge, texts and legend within the strip, so they are
    // drawn again. After a cut the caller repaints the box, so the step is skipped.
    if (!strip.cut) draw_over(in_rect);
    cairo_restore(cr);
    return !strip.cut;
}

// The columns of the axes box where the lines' new points changed the
// picture; nullopt when a line shrank. The box's whole width when a line
// became dense enough to be drawn another way.
std::optional<Box> Renderer::grown_rect(const Figure& fig, const FigureLayout& L) const {
    const Box& b = L.tf.box;
    const auto& lines = fig.axes()->lines();
    double lo = b.x + b.w, hi = b.x;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t drawn = _frame->drawn[i];
        // Shared points edited by their owner: the old picture holds nothing.
        if (lines[i]->x().size() < drawn || lines[i]->points().edits() != _frame->edits[i]) return std::nullopt;
        if (lines[i]->x().size() == drawn) continue;
        const auto cols = grown_columns(*lines[i], drawn, L.tf, fig.dpi());
        if (!cols) {
            // The loop goes on, since a later line may still have shrunk or been edited.
            lo = b.x;
            hi = b.x + b.w;
            continue;
        }
        if (cols->empty()) continue;
        // Whole pixels, so the clip has no part-covered columns: 530.3 to 533.1 becomes 530 to
        // 534.
        lo = std::min(lo, std::floor(cols->lo));
        hi = std::max(hi, std::ceil(cols->hi));
    }
    // Data never leaves the box, whose edges are whole pixels.
    lo = std::max(lo, b.x);
    hi = std::min(hi, b.x + b.w);
    // Nothing within the view changed; render_frame then stops without painting.
    if (lo >= hi) return Box{};
    return Box{lo, b.y, hi - lo, b.h};
}

void Renderer::draw_under(const Scene& sc, Rgba face) const {
    cairo_t* cr = sc.cr;
    set_rgba(cr, face);
    cairo_paint(cr);
    set_rgba(cr, to_color(sc.st.axes_face));
    cairo_rectangle(cr, sc.L.tf.box.x, sc.L.tf.box.y, sc.L.tf.box.w, sc.L.tf.box.h);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    draw_grid(sc);
    // The counterpart of the DATA_OVER pass in render_frame: together they draw bars, curves and
    // reference lines once each.
    draw_data(sc, DATA_UNDER);
}

void Renderer::draw_over(const Scene& sc) const {
    draw_axes_edge(sc);
    draw_ticks(sc);
    draw_captions(sc);
    draw_texts(sc);
    draw_legend(sc);
}

void Renderer::draw_grid(const Scene& sc) const {
    if (!sc.st.grid) return;
    cairo_t* cr = sc.cr;
    const Box& b = sc.L.tf.box;
    const double lw = points_to_px(sc.st.grid_width, sc.dpi);
    set_rgba(cr, to_color(sc.st.grid_color));
    cairo_set_line_width(cr, lw);
    for (const auto& t : sc.L.xticks) {
        cairo_move_to(cr, snap(t.pos, lw), b.y);
        cairo_line_to(cr, snap(t.pos, lw), b.y + b.h);
    }
    for (const auto& t : sc.L.yticks) {
        cairo_move_to(cr, b.x, snap(t.pos, lw));
        cairo_line_to(cr, b.x + b.w, snap(t.pos, lw));
    }
    // One stroke for all the lines, so a translucent grid is not darker where they cross.
    cairo_stroke(cr);
}

// Bars, curves and reference lines, clipped to the axes box.
void Renderer::draw_data(const Scene& sc, DataPart_e part) const {
    cairo_t* cr = sc.cr;
    const Box& b = sc.L.tf.box;
    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
    if (part != DATA_OVER)
        for (const auto& bars : sc.ax.bars()) fill_bars(cr, *bars, sc.L.tf, sc.dpi);
    // Lines and reference lines share one order: the order they were added.
    const auto& lines = sc.ax.lines();
    const auto& hls = sc.ax.hlines();
    size_t lead = 0;  // reference lines before the first curve
    while (lead < hls.size() && (lines.empty() || hls[lead]->order() < lines.front()->order())) ++lead;
    // With curves of order 2 and 5 and reference lines of order 1 and 3, lead is 1: DATA_UNDER
    // draws 1, DATA_OVER draws 2, 3 and 5, and DATA_ALL draws all four.
    size_t li = part == DATA_UNDER ? lines.size() : 0, hi = part == DATA_OVER ? lead : 0;
    const size_t h_end = part == DATA_UNDER ? lead : hls.size();
    while (li < lines.size() || hi < h_end) {
        // A merge of two lists that must each be in ascending order; on a tie the curve goes
        // first.
        if (hi < h_end && (li == lines.size() || hls[hi]->order() < lines[li]->order()))
            stroke_hline(cr, *hls[hi++], sc.L.tf, sc.dpi);
        else
            stroke_line(cr, *lines[li++], sc.L.tf, sc.dpi, sc.strip);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_restore(cr);
}

void Renderer::draw_axes_edge(const Scene& sc) const {
    if (sc.st.axes_edge_width <= 0) return;
    cairo_t* cr = sc.cr;
    const Box& b = sc.L.tf.box;
    const double lw = points_to_px(sc.st.axes_edge_width, sc.dpi);
    set_rgba(cr, to_color(sc.st.axes_edge));
    cairo_set_line_width(cr, lw);
    const double x0 = snap(b.x, lw), y0 = snap(b.y, lw);
    // Both corners are snapped and the size taken between them, so all four sides fall on the
    // pixel grid.
    cairo_rectangle(cr, x0, y0, snap(b.x + b.w, lw) - x0, snap(b.y + b.h, lw) - y0);
    cairo_stroke(cr);
}

// Tick marks outside the box and their labels.
void Renderer::draw_ticks(const Scene& sc) const {
    cairo_t* cr = sc.cr;
    const FigureLayout& L = sc.L;
    const Box& b = L.tf.box;
    const double lw = points_to_px(0.8, sc.dpi);
    set_rgba(cr, to_color(sc.st.tick_color));
    cairo_set_line_width(cr, lw);
    for (const auto& t : L.xticks) {
        cairo_move_to(cr, snap(t.pos, lw), b.y + b.h);
        cairo_line_to(cr, snap(t.pos, lw), b.y + b.h + L.tick_len);
    }
    for (const auto& t : L.yticks) {
        cairo_move_to(cr, b.x, snap(t.pos, lw));
        cairo_line_to(cr, b.x - L.tick_len, snap(t.pos, lw));
    }
    cairo_stroke(cr);
    const double off = L.tick_len + L.tick_pad;
    const std::string& fam = sc.st.font_family;
    // draw_text sets no colour, so the labels take the tick colour set above.
    for (const auto& t : L.xticks) draw_text(cr, t.label, fam, L.tick_px, t.pos, b.y + b.h + off, HA_CENTER, VA_TOP);
    for (const auto& t : L.yticks) draw_text(cr, t.label, fam, L.tick_px, b.x - off, t.pos, HA_RIGHT, VA_CENTER);
}

// Title above the box, axis labels beyond the tick labels.
void Renderer::draw_captions(const Scene& sc) const {
    cairo_t* cr = sc.cr;
    const FigureLayout& L = sc.L;
    const Box& b = L.tf.box;
    const std::string& fam = sc.st.font_family;
    const double off = L.tick_len + L.tick_pad;
    set_rgba(cr, to_color(sc.st.label_color));
    const double gap = points_to_px(4, sc.dpi);
    draw_text(cr, sc.ax.title(), fam, L.title_px, b.x + b.w / 2, b.y - gap, HA_CENTER, VA_BOTTOM);
    // The height of one digit stands for the row of x tick labels that xlabel has to clear.
    const double tick_h = measure("0", fam, L.tick_px).height;
    draw_text(cr, sc.ax.xlabel(), fam, L.label_px, b.x + b.w / 2, b.y + b.h + off + tick_h + gap, HA_CENTER, VA_TOP);
    double ytick_w = 0;
    for (const auto& t : L.yticks) ytick_w = std::max(ytick_w, measure(t.label, fam, L.tick_px).width);
    // Turned a quarter left, the text reads upwards with its bottom towards the box, so VA_BOTTOM
    // makes it grow away from the tick labels.
    draw_text(cr, sc.ax.ylabel(), fam, L.label_px, b.x - off - ytick_w - gap, b.y + b.h / 2, HA_CENTER, VA_BOTTOM,
              -std::numbers::pi / 2);
}

// The owner's texts, in data or axes coordinates.
void Renderer::draw_texts(const Scene& sc) const {
    const Box& b = sc.L.tf.box;
    for (const auto& t : sc.ax.texts()) {
        double x, y;
        if (t->coords() == COORDS_AXES) {
            x = b.x + t->x() * b.w;
            // Axes coordinates start at the lower left and run upwards, pixels run down: y 0.25 in
            // a box at 40 with height 400 lands at 340.
            y = b.y + b.h - t->y() * b.h;
        } else {
            x = sc.L.tf.px(t->x());
            y = sc.L.tf.py(t->y());
        }
        // clamp_px would turn an infinity into a far-off position and let NaN through, so both are
        // left out first.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        set_rgba(sc.cr, t->color());
        draw_text(sc.cr, t->text(), t->family(), points_to_px(t->points(), sc.dpi), clamp_px(x), clamp_px(y), t->ha(),
                  t->va());
    }
}

void Renderer::draw_legend(const Scene& sc) const {
    if (!sc.L.legend) return;
    cairo_t* cr = sc.cr;
    const LegendLayout& lg = *sc.L.legend;
    const double x0 = snap(lg.box.x, 1.0), y0 = snap(lg.box.y, 1.0);
    cairo_rectangle(cr, x0, y0, snap(lg.box.x + lg.box.w, 1.0) - x0, snap(lg.box.y + lg.box.h, 1.0) - y0);
    Rgba face = to_color(sc.st.axes_face);
    // Curves under the legend still show faintly.
    face.a = 0.8;
    set_rgba(cr, face);
    cairo_fill_preserve(cr);
    set_rgba(cr, Rgba{0.8, 0.8, 0.8, 0.8});
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    double y = lg.box.y + lg.pad;
    // Indices into the axes' lines, from the layout computed for this frame, so they fit the
    // present list.
    for (size_t i : lg.lines) {
        const Line& line = *sc.ax.lines()[i];
        // The sample stroke runs through the middle of the row, while the label is placed from the
        // row's top.
        const double mid = y + lg.row_h / 2;
        const double lw = points_to_px(line.width(), sc.dpi);
        cairo_move_to(cr, lg.box.x + lg.pad, mid);
        cairo_line_to(cr, lg.box.x + lg.pad + lg.handle_w, mid);
        set_rgba(cr, line.color());
        cairo_set_line_width(cr, lw);
        set_dash(cr, line.style(), lw);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        set_rgba(cr, to_color(sc.st.label_color));
        draw_text(cr, line.label(), sc.st.font_family, lg.font_px, lg.box.x + lg.pad + lg.handle_w + lg.handle_gap, y,
                  HA_LEFT, VA_TOP);
        y += lg.row_h + lg.row_gap;
    }
}

}  // namespace plot
