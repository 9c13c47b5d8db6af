/*
 * Turns a figure's size, style and measured text into pixel positions, drawing nothing. The order
 * in compute_layout follows from dependencies: the height left for the axes sets the y ticks,
 * their widest label sets the left margin, and the width that remains sets the x ticks. Tick
 * positions, text boxes and the legend all read the finished transform, so they come last. The
 * legend is sized first, then its corner is chosen by scoring candidate boxes from the same
 * function that gives the final one.
 */
#include "plot/Layout.h"

#include <algorithm>
#include <cmath>

#include "plot/Figure.h"
#include "plot/Ticks.h"

namespace plot {
namespace {

// Leaves pos at 0, because the axes box is not known yet when the ticks are made; compute_layout
// fills it in later. The step between the first two values guides the label format, and with fewer
// than two values the span of the limits replaces it.
std::vector<Tick> make_ticks(const Limits& lim, int max_ticks) {
    std::vector<Tick> out;
    const auto values = nice_ticks(lim.lo, lim.hi, max_ticks);
    const double step = values.size() > 1 ? values[1] - values[0] : std::abs(lim.hi - lim.lo);
    for (double v : values) out.push_back({v, 0.0, format_tick(v, step)});
    return out;
}

}  // namespace

// A point is 1/72 inch: 3.5 points at 144 dpi make 7 pixels.
double points_to_px(double points, double dpi) { return points * dpi / 72.0; }

// Here pad is the distance to the axes edges, not the padding inside the legend. In an axes box at
// x 100 and 400 wide, a legend 90 wide with pad 5 starts at 105 on the left or at 100 + 400 - 5 -
// 90 = 405 on the right.
Box legend_box(LegendCorner_e corner, const Box& a, double w, double h, double pad) {
    const bool right = corner == LEGEND_UPPER_RIGHT || corner == LEGEND_LOWER_RIGHT;
    const bool upper = corner == LEGEND_UPPER_RIGHT || corner == LEGEND_UPPER_LEFT;
    return {right ? a.x + a.w - pad - w : a.x + pad, upper ? a.y + pad : a.y + a.h - pad - h, w, h};
}

Box text_box(const Text& t, const Transform& tf, const TextMeasurer& m, double dpi) {
    double x, y;
    if (t.coords() == COORDS_AXES) {
        x = tf.box.x + t.x() * tf.box.w;
        // Fractions count upwards from the bottom while pixels count down: 0.9 in a box at y 50,
        // 200 high, gives 50 + 200 - 180 = 70.
        y = tf.box.y + tf.box.h - t.y() * tf.box.h;
    } else {
        x = tf.px(t.x());
        y = tf.py(t.y());
    }
    const TextExtent e = m.measure(t.text(), t.family(), points_to_px(t.points(), dpi));
    // So far x and y are the anchor; the alignment shifts them to the top left corner of the box.
    x += t.ha() == HA_LEFT ? 0 : t.ha() == HA_CENTER ? -e.width / 2 : -e.width;
    y += t.va() == VA_TOP ? 0 : t.va() == VA_CENTER ? -e.height / 2 : t.va() == VA_BOTTOM ? -e.height : -e.baseline;
    return {x, y, e.width, e.height};
}

LegendCorner_e best_legend_corner(const Axes& ax, const Transform& tf, double w, double h, double pad,
                                  const std::vector<Box>& texts) {
    LegendCorner_e best = LEGEND_UPPER_RIGHT;
    size_t best_hidden = SIZE_MAX, best_count = SIZE_MAX;
    for (int c = 0; c < 4; ++c) {
        const auto corner = static_cast<LegendCorner_e>(c);
        const Box b = legend_box(corner, tf.box, w, h, pad);
        // A hidden label is lost outright, a covered stretch of curve only dimmed.
        size_t hidden = 0;
        for (const Box& t : texts)
            hidden += (t.x < b.x + b.w && b.x < t.x + t.w && t.y < b.y + b.h && b.y < t.y + t.h) ? 1 : 0;
        // Skips the pass over the points, which can be long, for a corner that has already lost.
        if (hidden > best_hidden) continue;
        // The box in data units, so each point costs two comparisons.
        double x0 = tf.data_x(b.x), x1 = tf.data_x(b.x + b.w);
        // Pixel y runs down, so the bottom edge of the box gives the lower data value unless the
        // axis is inverted; the swaps below handle inverted limits.
        double y0 = tf.data_y(b.y + b.h), y1 = tf.data_y(b.y);
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        size_t count = 0;
        for (const auto& line : ax.lines()) {
            const auto& xs = line->x();
            const auto& ys = line->y();
            // A NaN coordinate fails these comparisons, so gaps in a curve count for nothing.
            for (size_t i = 0; i < xs.size(); ++i)
                count += (xs[i] >= x0 && xs[i] <= x1 && ys[i] >= y0 && ys[i] <= y1) ? 1 : 0;
        }
        // Hidden texts outrank points: a corner hiding none but covering 5000 points beats one
        // that hides a label and covers no points. The strict comparisons keep the earlier corner
        // on a tie.
        if (hidden < best_hidden || count < best_count) {
            best_hidden = hidden;
            best_count = count;
            best = corner;
        }
    }
    return best;
}

FigureLayout compute_layout(const Figure& fig, const TextMeasurer& m) {
    FigureLayout L;
    const auto ax = fig.axes();
    // Without axes the caller gets the default layout, with has_axes false.
    if (!ax) return L;
    L.has_axes = true;
    const PlotStyle& st = ax->style();
    const double dpi = fig.dpi();
    const double W = fig.width(), H = fig.height();
    L.tick_px = points_to_px(st.font_points * st.tick_scale, dpi);
    L.label_px = points_to_px(st.font_points * st.label_scale, dpi);
    L.title_px = points_to_px(st.font_points * st.title_scale, dpi);
    L.tick_len = points_to_px(3.5, dpi);
    L.tick_pad = points_to_px(3.5, dpi);
    const double outer = points_to_px(6, dpi);
    const double gap = points_to_px(4, dpi);
    const std::string& fam = st.font_family;
    // The bottom margin is needed before the x labels exist, so the height of a digit stands in
    // for theirs.
    const double tick_h = m.measure("0", fam, L.tick_px).height;

    double top = outer;
    if (!ax->title().empty()) top += m.measure(ax->title(), fam, L.title_px).height + gap;
    double bottom = outer + L.tick_len + L.tick_pad + tick_h;
    if (!ax->xlabel().empty()) bottom += m.measure(ax->xlabel(), fam, L.label_px).height + gap;
    // A figure smaller than its margins still gets a box one pixel high, since the transform's
    // inverse divides by the box size.
    const double axes_h = std::max(1.0, H - top - bottom);

    // Equal limits must be spread apart first, because the transform divides by their difference.
    auto [ylo, yhi] = nonsingular(ax->get_ylim().lo, ax->get_ylim().hi);
    auto [xlo, xhi] = nonsingular(ax->get_xlim().lo, ax->get_xlim().hi);
    L.tf.xl = {xlo, xhi};
    L.tf.yl = {ylo, yhi};

    // About one tick per two label heights up the side, at most ten.
    const int y_max_ticks = std::clamp(static_cast<int>(axes_h / (2.0 * L.tick_px)) + 1, 2, 10);
    L.yticks = make_ticks(L.tf.yl, y_max_ticks);
    double ytick_w = 0;
    for (const auto& t : L.yticks) ytick_w = std::max(ytick_w, m.measure(t.label, fam, L.tick_px).width);
    double left = outer + L.tick_len + L.tick_pad + ytick_w;
    if (!ax->ylabel().empty()) left += m.measure(ax->ylabel(), fam, L.label_px).height + gap;

    // The last x tick label is centred on the right edge: leave it room.
    const double right = outer + 2.0 * L.tick_px;
    const double axes_w = std::max(1.0, W - left - right);
    // Whole pixels keep grid lines and column bars crisp.
    L.tf.box = {std::round(left), std::round(top), std::floor(axes_w), std::floor(axes_h)};

    // One tick per three label heights across, at most ten, fewer if labels would touch.
    for (int n = std::clamp(static_cast<int>(axes_w / (3.0 * L.tick_px)) + 1, 2, 10); n >= 2; --n) {
        // Each label is charged one extra tick_px of spacing. The last try, with n = 2, is kept
        // even if its labels do not fit.
        L.xticks = make_ticks(L.tf.xl, n);
        double need = 0;
        for (const auto& t : L.xticks) need += m.measure(t.label, fam, L.tick_px).width + L.tick_px;
        if (need <= axes_w) break;
    }
    for (auto& t : L.xticks) t.pos = L.tf.px(t.value);
    for (auto& t : L.yticks) t.pos = L.tf.py(t.value);

    if (ax->has_legend()) {
        LegendLayout lg;
        for (size_t i = 0; i < ax->lines().size(); ++i)
            if (ax->lines()[i]->in_legend()) lg.lines.push_back(i);
        // With no line to list, L.legend stays empty even though a legend was asked for.
        if (!lg.lines.empty()) {
            lg.font_px = points_to_px(st.font_points, dpi);
            double label_w = 0;
            for (size_t i : lg.lines) {
                const auto e = m.measure(ax->lines()[i]->label(), fam, lg.font_px);
                label_w = std::max(label_w, e.width);
                lg.row_h = std::max(lg.row_h, e.height);
            }
            lg.pad = 0.4 * lg.font_px;
            lg.row_gap = 0.5 * lg.font_px;
            lg.handle_w = 2.0 * lg.font_px;
            lg.handle_gap = 0.8 * lg.font_px;
            const double n = static_cast<double>(lg.lines.size());
            const double w = 2 * lg.pad + lg.handle_w + lg.handle_gap + label_w;
            // There is one gap fewer than rows: three rows 12 high with pad 4 and gap 5 need 8 +
            // 36 + 10 = 54.
            const double h = 2 * lg.pad + n * lg.row_h + (n - 1) * lg.row_gap;
            const double inset = 0.5 * lg.font_px;
            std::vector<Box> texts;
            for (const auto& t : ax->texts())
                if (!t->text().empty()) texts.push_back(text_box(*t, L.tf, m, dpi));
            // The inset must match the one passed to legend_box below, or the box scored would not
            // be the box placed.
            lg.corner = best_legend_corner(*ax, L.tf, w, h, inset, texts);
            lg.box = legend_box(lg.corner, L.tf.box, w, h, inset);
            L.legend = std::move(lg);
        }
    }
    return L;
}

}  // namespace plot
