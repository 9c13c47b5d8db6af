/*
 * Double-buffers a figure's frames for an X window: begin hands out a context on the back buffer,
 * the caller draws, and show copies the buffer or its changed part to the window. Expose events
 * and band changes use the same copy, so neither needs a render. What depends on the window lives
 * in X, dropped on DestroyNotify or by the destructor, whichever comes first; after that begin
 * returns null and the other calls draw nothing.
 */
#include "plot/WindowFrames.h"

#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>

#include "tk/Native.h"

namespace plot {

struct WindowFrames::X {
    tk::NativeWindow win;
    tk::XEvents events;
    cairo_surface_t* window = nullptr;  // the widget's window, sized as the frame: nothing drawn beyond
    cairo_surface_t* back = nullptr;    // the frame being drawn, then the last frame
    int width = 0, height = 0;
    bool kept = false;  // the back buffer holds the last frame

    void drop_back() {
        if (back) cairo_surface_destroy(back);
        back = nullptr;
    }
    ~X() {
        drop_back();
        if (window) cairo_surface_destroy(window);
    }
};

WindowFrames::WindowFrames(const tk::Widget& widget) : _x(std::make_unique<X>()) {
    _x->win = tk::native_window(widget);
    // The 1 x 1 size is provisional; begin sets the real one with the first frame.
    _x->window = cairo_xlib_surface_create(_x->win.display, _x->win.id, _x->win.visual, 1, 1);
    _x->events = tk::XEvents(widget, ExposureMask, [this](const XEvent& e) {
        if (e.type == Expose)
            copy(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
        else if (e.type == DestroyNotify)
            release();
    });
}

WindowFrames::~WindowFrames() { release(); }

// Called at the latest when the window dies, while its display is still open.
void WindowFrames::release() {
    // The destructor finds nothing left to do when DestroyNotify came before it.
    if (!_x) return;
    tk::XEvents events = std::move(_x->events);  // ends after _x, which its callback may be running for
    _x.reset();
}

cairo_t* WindowFrames::begin(int width, int height) {
    if (!_x) return nullptr;
    // Decided anew by each begin, so ask holds_last_frame after it. A new size means a new, empty
    // buffer, and the caller must then draw the whole frame.
    _x->kept = _x->back && width == _x->width && height == _x->height;
    if (!_x->kept) {
        _x->drop_back();
        cairo_xlib_surface_set_size(_x->window, width, height);
        _x->back = cairo_surface_create_similar_image(_x->window, CAIRO_FORMAT_RGB24, width, height);
        _x->width = width;
        _x->height = height;
    }
    return cairo_create(_x->back);
}

bool WindowFrames::holds_last_frame() const { return _x && _x->kept; }

void WindowFrames::show(cairo_t* cr) {
    // Released before the check, so a context begun before the window died is freed as well.
    cairo_destroy(cr);
    if (!_x) return;
    copy(0, 0, _x->width, _x->height);
}

void WindowFrames::show(cairo_t* cr, const Box& changed) {
    cairo_destroy(cr);
    if (!_x) return;
    // Rounded outwards to whole pixels and cut to the frame: x 10.4 with w 5.2 copies columns 10
    // to 15, so partly covered edge pixels are included.
    const int x0 = std::max(0, static_cast<int>(std::floor(changed.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(changed.y)));
    const int x1 = std::min(_x->width, static_cast<int>(std::ceil(changed.x + changed.w)));
    const int y1 = std::min(_x->height, static_cast<int>(std::ceil(changed.y + changed.h)));
    if (x1 > x0 && y1 > y0) copy(x0, y0, x1 - x0, y1 - y0);
}

void WindowFrames::set_band(const std::optional<Box>& band) {
    // With no band before or after, the window already looks right. Otherwise the whole frame is
    // copied, which also wipes the old band.
    if (!_x || (!band && !_band)) {
        _band = band;
        return;
    }
    _band = band;
    copy(0, 0, _x->width, _x->height);
}

// The last frame onto the window, the band over it, and out to the server.
void WindowFrames::copy(int x, int y, int w, int h) {
    // An Expose can arrive before the first begin has made a buffer.
    if (!_x->back) return;
    cairo_t* cr = cairo_create(_x->window);
    cairo_rectangle(cr, x, y, w, h);
    // Limits the band as well, so a partial copy redraws just the piece of it inside the
    // rectangle.
    cairo_clip(cr);
    cairo_set_source_surface(cr, _x->back, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    if (_band) {
        const double dash[] = {4, 2};
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_set_dash(cr, dash, 2, 0);
        // The half pixel centres the 1-wide line on a pixel: an edge at 10.3 is drawn at 10.5 and
        // fills column 10 exactly.
        cairo_rectangle(cr, std::round(_band->x) + 0.5, std::round(_band->y) + 0.5, std::round(_band->w),
                        std::round(_band->h));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Two stages: cairo hands its pending drawing to Xlib, then XFlush sends Xlib's queued
    // requests to the server.
    cairo_surface_flush(_x->window);
    XFlush(_x->win.display);
}

}  // namespace plot
