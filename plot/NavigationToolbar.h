#pragma once
// Navigation of one figure, never shown as buttons: a view history (home,
// back, forward), pan and zoom modes driven by button-1 drags, and saving.
// Knows no Tk: the canvas forwards pointer positions in figure pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/Layout.h"

namespace plot {

class Figure;

enum NavMode_e { NAV_NONE = 0, NAV_PAN = 1, NAV_ZOOM = 2 };

struct View {
    Limits x, y;
    bool operator==(const View&) const = default;
};

class NavigationToolbar {
public:
    // The chosen path, or none when the user cancelled.
    using SaveDialog = std::function<std::optional<std::string>()>;
    using ErrorBox = std::function<void(const std::string& title, const std::string& message)>;

    explicit NavigationToolbar(Figure& fig);

    void home();  // first view of the history
    void back();
    void forward();
    void pan();          // toggles pan mode (leaves zoom mode)
    void zoom();         // toggles zoom mode (leaves pan mode)
    void save_figure();  // dialog, then PNG/SVG/PDF; a failure shows the error box
    NavMode_e mode() const { return _mode; }

    // Pointer of a button-1 drag, in figure pixels, with the layout drawn last.
    void press(double px, double py, const Transform& tf);
    void motion(double px, double py);
    void release(double px, double py);
    std::optional<Box> rubber_band() const;  // zoom rectangle while dragging

    // History as it stands (for tests and for a toolbar that wants to grey buttons).
    size_t history_size() const { return _views.size(); }
    size_t history_pos() const { return _pos; }
    void forget_history();

    void set_save_dialog(SaveDialog d) { _save_dialog = std::move(d); }
    void set_error_box(ErrorBox e) { _error_box = std::move(e); }
    void set_redraw(std::function<void()> r) { _redraw = std::move(r); }

    static constexpr double kMinZoomPx = 5;  // a smaller drag in either direction is ignored

private:
    std::shared_ptr<Axes> current_axes();
    View view_of(const Axes& ax) const;
    void apply(const View& v);
    void push_current();
    void end_drag();

    Figure& _fig;
    NavMode_e _mode = NAV_NONE;
    std::vector<View> _views;
    size_t _pos = 0;
    const Axes* _history_axes = nullptr;
    std::uint64_t _history_clear = 0;
    enum Drag_e { DRAG_NONE = 0, DRAG_PAN = 1, DRAG_ZOOM = 2 } _drag = DRAG_NONE;
    double _x0 = 0, _y0 = 0, _x1 = 0, _y1 = 0;
    Transform _tf;
    SaveDialog _save_dialog;
    ErrorBox _error_box;
    std::function<void()> _redraw;
};

}  // namespace plot
