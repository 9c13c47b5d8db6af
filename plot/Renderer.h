#pragma once
// Draws a figure with cairo and pango: antialiased, clipped to the axes box.
// Keeps its text layouts between frames, so one renderer per canvas.
//
//   plot::Renderer r;
//   r.render(fig, cr);                          // the whole figure, any cairo target
//   plot::Box changed = r.render_frame(fig, cr, /*holds_last*/ true);
//                                               // a live frame over the last one
#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "plot/Layout.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace plot {

class Axes;
class Figure;
struct ColumnStrip;
struct PlotStyle;

class Renderer : public TextMeasurer {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    TextExtent measure(std::string_view text, std::string_view family, double pixels) const override;

    // Draws fig on cr, user space = figure pixels. Returns the layout used.
    FigureLayout render(const Figure& fig, cairo_t* cr);
    // Draws into an ARGB32 image of the figure's size, kept and reused.
    cairo_surface_t* render_image(const Figure& fig);
    // The same picture as render(), drawn as a live frame into an image target
    // that still shows this call's last frame when `holds_last` is set. What
    // lies under the curves (face, grid, bars, reference lines added before
    // any curve) is a layer kept until the limits, size or those artists
    // change. When only lines grew, only the pixel columns their new points
    // reach are drawn again (the axes box when a slanted stroke crosses their
    // sides, see ColumnStrip), from that layer up through everything drawn
    // over the curves. Returns the rectangle that changed (w 0: nothing did);
    // other targets, or no last frame, are drawn whole.
    Box render_frame(const Figure& fig, cairo_t* cr, bool holds_last);
    const FigureLayout& last_layout() const { return _last; }

private:
    // One frame's drawing state: the figure's axes as laid out.
    struct Scene {
        cairo_t* cr;
        const FigureLayout& L;
        const Axes& ax;
        const PlotStyle& st;
        double dpi;
        ColumnStrip* strip = nullptr;  // drawing into a strip of columns only
    };
    // Which of the data draw_data draws: the part under the curves (bars,
    // reference lines added before any curve) is kept with the live frames'
    // static layer, the rest is drawn over it.
    enum DataPart_e { DATA_ALL, DATA_UNDER, DATA_OVER };
    struct Frame;

    void draw_under(const Scene& sc, Rgba face) const;  // face to the data under the curves
    void draw_over(const Scene& sc) const;              // everything after the data
    std::optional<Box> grown_rect(const Figure& fig, const FigureLayout& L) const;
    // Restores `rect` from the layer under the curves and draws the rest over it,
    // clipped to it. False when a stroke crossed the rect's side (see ColumnStrip).
    bool redraw(const Scene& sc, const Box& rect, cairo_surface_t* under) const;
    // In drawing order, each over the one before.
    void draw_grid(const Scene& sc) const;
    void draw_data(const Scene& sc, DataPart_e part) const;
    void draw_axes_edge(const Scene& sc) const;
    void draw_ticks(const Scene& sc) const;
    void draw_captions(const Scene& sc) const;
    void draw_texts(const Scene& sc) const;
    void draw_legend(const Scene& sc) const;

    PangoLayout* layout_for(std::string_view text, std::string_view family, double pixels) const;
    void draw_text(cairo_t* cr, std::string_view text, std::string_view family, double pixels, double x, double y,
                   int ha, int va, double angle = 0) const;

    PangoContext* _ctx;
    mutable std::unordered_map<std::string, PangoLayout*> _layouts;
    cairo_surface_t* _image = nullptr;
    FigureLayout _last;
    std::unique_ptr<Frame> _frame;
};

}  // namespace plot
