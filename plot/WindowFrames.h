#pragma once
// A figure's frames in its widget's own X window. Each frame is rendered
// client-side into a back buffer that cairo shares with the X server (shared
// memory where the server offers it, so no pixel conversion and no copy
// through the socket), then copied to the window, whole or only the part that
// changed: no half-drawn frame is ever seen. Expose copies the last frame again without rendering. The
// zoom's rubber band is drawn over the copy, never into the frame.
// (Drawing through XRender into a server pixmap was tried: the server then
// does the rendering, and a frame cost 1.4 times an off-screen one.)
#include <cairo.h>

#include <memory>
#include <optional>

#include "plot/NavigationToolbar.h"
#include "tk/Widget.h"

namespace plot {

class WindowFrames {
public:
    explicit WindowFrames(const tk::Widget& widget);
    ~WindowFrames();
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    // A drawing context on the back buffer, width x height pixels; pass it to
    // show() once the frame is complete. Null once the window is gone.
    cairo_t* begin(int width, int height);
    // The back buffer begin() handed out still holds the last frame shown (it
    // was not made anew for another size).
    bool holds_last_frame() const;
    void show(cairo_t* cr);
    // Only `changed` (pixels of the frame) goes to the window: the rest of
    // the frame is what the window shows already. Empty: nothing is sent.
    void show(cairo_t* cr, const Box& changed);
    // Shows the band over the last frame (none: hides it).
    void set_band(const std::optional<Box>& band);

private:
    struct X;
    void copy(int x, int y, int w, int h);
    void release();

    std::unique_ptr<X> _x;
    std::optional<Box> _band;
};

}  // namespace plot
