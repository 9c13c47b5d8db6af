#pragma once
// A figure shown in a Tk frame whose X window it draws itself (see
// WindowFrames): grid the widget, bind its events; it holds no Tk items.
// The figure follows the widget's size; button 1 drives the toolbar's pan and
// zoom (button 3 and double clicks stay free for the owner's own bindings).
#include <functional>
#include <memory>

#include "plot/Figure.h"
#include "plot/NavigationToolbar.h"
#include "plot/Renderer.h"
#include "plot/WindowFrames.h"
#include "tk/Command.h"
#include "tk/Timer.h"
#include "tk/Widget.h"

namespace plot {

class FigureCanvas {
public:
    // The canvas asks for the figure's current size; grid it to let it stretch.
    FigureCanvas(Figure& fig, const tk::Widget& parent);
    ~FigureCanvas();
    FigureCanvas(const FigureCanvas&) = delete;
    FigureCanvas& operator=(const FigureCanvas&) = delete;

    const tk::Widget& get_tk_widget() const { return _widget; }
    Figure& figure() { return _fig; }

    // Renders now when the picture changed since the last draw; true if it did.
    bool draw();
    // Draws once the event loop is idle; many calls, one redraw.
    void draw_idle();
    size_t redraw_count() const { return _redraws; }

    // Never shown: the owner calls its actions (home, back, forward, pan, zoom,
    // save_figure). Its save dialog and error box default to Tk's own
    // (tk_getSaveFile with overwrite confirmation, tk_messageBox); replace them
    // with toolbar().set_save_dialog / set_error_box.
    NavigationToolbar& toolbar() { return _toolbar; }

private:
    void on_configure(int width, int height);
    void update_band();

    Figure& _fig;
    tk::Widget _widget;
    WindowFrames _frames;
    Renderer _renderer;
    NavigationToolbar _toolbar;
    std::uint64_t _drawn_revision = 0;
    bool _drawn = false;
    bool _alive = true;
    size_t _redraws = 0;
    tk::Timer _idle;
    std::vector<tk::Command> _bindings;
};

// Calls `step` with the frame number every interval_ms and then draws the
// canvas (when something changed), until this handle dies.
class Animation {
public:
    Animation(FigureCanvas& canvas, int interval_ms, std::function<void(int frame)> step);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

private:
    void tick();
    FigureCanvas& _canvas;
    int _interval;
    int _frame = 0;
    std::function<void(int)> _step;
    tk::Timer _timer;
};

}  // namespace plot
