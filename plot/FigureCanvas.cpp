/*
 * Connects a figure to a Tk window: mouse events go to the toolbar, size events to the figure, and
 * both lead to draw(). draw() compares the figure's revision with the one last drawn and, when
 * they differ, has the renderer fill a frame that is then shown. draw_idle() folds many requests
 * into one such call, and Animation makes it from a timer.
 */
#include "plot/FigureCanvas.h"

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

namespace plot {
namespace {

std::optional<std::string> tk_save_dialog(const tk::Widget& parent) {
    const tk::Obj types = tk::Obj::list({
        tk::Obj::list({"Portable Network Graphics", tk::Obj::list({".png"})}),
        tk::Obj::list({"Scalable Vector Graphics", tk::Obj::list({".svg"})}),
        tk::Obj::list({"Portable Document Format", tk::Obj::list({".pdf"})}),
    });
    const std::string path =
        tk::get_save_file({"-parent", parent, "-title", "Save the figure", "-filetypes", types, "-defaultextension",
                           ".png", "-initialfile", "figure.png", "-confirmoverwrite", 1});
    // Tk returns an empty path when the user cancels.
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

// _frames is built from _widget, so the class must declare _widget first: members are built in
// declaration order.
FigureCanvas::FigureCanvas(Figure& fig, const tk::Widget& parent)
    : _fig(fig),
      // No background: Tk paints nothing into the window, the frames do.
      _widget(tk::Widget::create(parent, "frame",
                                 {"-width", fig.width(), "-height", fig.height(), "-borderwidth", 0,
                                  "-highlightthickness", 0, "-background", ""})),
      _frames(_widget),
      _toolbar(fig) {
    _toolbar.set_redraw([this] {
        draw_idle();
        update_band();
    });
    const tk::Widget w = _widget;
    _toolbar.set_save_dialog([w] { return tk_save_dialog(w); });
    _toolbar.set_error_box([w](const std::string& title, const std::string& message) {
        tk::message_box({"-parent", w, "-icon", "error", "-type", "ok", "-title", title, "-message", message});
    });
    _bindings.push_back(
        tk::bind(_widget, "<Configure>", [this](const tk::Event& e) { on_configure(e.width, e.height); }));
    // From here on draw() and update_band() do nothing, and the destructor leaves the widget
    // alone.
    _bindings.push_back(tk::bind(_widget, "<Destroy>", [this](const tk::Event&) { _alive = false; }));
    // The press is passed with the layout of the last rendered frame, because the user clicked on
    // that picture.
    _bindings.push_back(tk::bind(_widget, "<ButtonPress-1>", [this](const tk::Event& e) {
        _toolbar.press(e.x, e.y, _renderer.last_layout().tf);
        update_band();
    }));
    _bindings.push_back(tk::bind(_widget, "<B1-Motion>", [this](const tk::Event& e) { _toolbar.motion(e.x, e.y); }));
    // The band is read from the toolbar, so it is updated after release().
    _bindings.push_back(tk::bind(_widget, "<ButtonRelease-1>", [this](const tk::Event& e) {
        _toolbar.release(e.x, e.y);
        update_band();
        draw();
    }));
}

// The idle redraw and the bindings capture this, so both go before the widget is destroyed.
FigureCanvas::~FigureCanvas() {
    _idle.cancel();
    _bindings.clear();
    if (_alive && tk::Interp::exists()) {
        try {
            _widget.destroy();
        } catch (const tk::Error&) {
            // Tk may be tearing the window down already; nothing is left to free.
        }
    }
}

// A repeated event with the same size leaves the revision alone and draws nothing.
void FigureCanvas::on_configure(int width, int height) {
    if (width < 1 || height < 1) return;
    _fig.set_size_px(width, height);
    draw();
}

bool FigureCanvas::draw() {
    if (!_alive) return false;
    // _drawn is needed for the first frame: a new figure's revision is 0, just like
    // _drawn_revision.
    if (_drawn && _fig.revision() == _drawn_revision) return false;
    cairo_t* cr = _frames.begin(_fig.width(), _fig.height());
    // Nothing is recorded as drawn here, so the next call tries again.
    if (!cr) return false;
    const Box changed = _renderer.render_frame(_fig, cr, _drawn && _frames.holds_last_frame());
    _frames.show(cr, changed);
    _drawn_revision = _fig.revision();
    _drawn = true;
    ++_redraws;
    return true;
}

void FigureCanvas::draw_idle() {
    if (_idle.pending()) return;
    _idle = tk::after_idle([this] { draw(); });
}

void FigureCanvas::update_band() {
    if (_alive) _frames.set_band(_toolbar.rubber_band());
}

// The canvas is held by reference and must outlive the animation. An interval below 1 becomes 1
// ms.
Animation::Animation(FigureCanvas& canvas, int interval_ms, std::function<void(int)> step)
    : _canvas(canvas), _interval(interval_ms > 0 ? interval_ms : 1), _step(std::move(step)) {
    _timer = tk::after(_interval, [this] { tick(); });
}

void Animation::tick() {
    // Rearmed before the step runs, so the step's own time does not add to the interval and an
    // exception from it does not end the series.
    _timer = tk::after(_interval, [this] { tick(); });
    _step(_frame++);
    _canvas.draw();
}

}  // namespace plot
