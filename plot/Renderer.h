#pragma once
// Draws a figure with cairo and pango: antialiased, clipped to the axes box.
// Keeps its text layouts between frames, so one renderer per canvas.
#include <cairo.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "plot/Layout.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace plot {

class Axes;
class Figure;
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
    const FigureLayout& last_layout() const { return _last; }

private:
    // One frame's drawing state: the figure's axes as laid out.
    struct Scene {
        cairo_t* cr;
        const FigureLayout& L;
        const Axes& ax;
        const PlotStyle& st;
        double dpi;
    };
    // In drawing order, each over the one before.
    void draw_grid(const Scene& sc) const;
    void draw_data(const Scene& sc) const;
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
};

}  // namespace plot
