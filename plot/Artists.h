#pragma once
// What an axes draws. Every artist is held by shared_ptr: the axes keep it
// while it is on them, the chart may keep it longer. After `remove()` or a
// clear of its axes an artist can still be changed, it just is not drawn.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Color.h"
#include "plot/GrowingArray.h"
#include "plot/Points.h"
#include "plot/Reduce.h"

namespace plot {

class Axes;

enum HAlign_e { HA_LEFT = 0, HA_CENTER = 1, HA_RIGHT = 2 };
enum VAlign_e { VA_BASELINE = 0, VA_BOTTOM = 1, VA_CENTER = 2, VA_TOP = 3 };
enum Coords_e { COORDS_DATA = 0, COORDS_AXES = 1 };  // axes: 0..1 from the lower left corner
enum LineStyle_e { LS_SOLID = 0, LS_DASHED = 1, LS_DOTTED = 2, LS_DASHDOT = 3 };

// "-", "--", ":", "-."; throws std::invalid_argument otherwise.
LineStyle_e parse_line_style(std::string_view s);
// "xx-small" .. "xx-large" as a factor of the style's font size, or a point size
// ("12"); returns the size in points. Throws std::invalid_argument otherwise.
double font_points(std::string_view size, double base_points);

class Artist {
public:
    Artist() = default;
    Artist(const Artist&) = delete;
    Artist& operator=(const Artist&) = delete;
    virtual ~Artist() = default;
    void remove();  // takes it off its axes
    bool attached() const { return _owner != nullptr; }
    std::uint64_t order() const { return _order; }  // drawing order among its kind
    // Counts the changes to how it looks; a line's growth (append, or data
    // that extends the current points) is not one of them.
    std::uint64_t revision() const { return _revision; }

protected:
    void touch();  // tells the figure to redraw
    void touch_growth();  // points were added at the end, nothing else moved
    const Axes* owner() const { return _owner; }

private:
    friend class Axes;
    Axes* _owner = nullptr;
    std::uint64_t _order = 0;
    std::uint64_t _revision = 0;
};

struct LineProps {
    std::string color{};  // empty: next colour of the style's cycle
    double width = 0;     // points; 0: the style's width
    LineStyle_e style = LS_SOLID;
    std::string label{};  // shown in the legend unless empty or starting with '_'
};

class Line : public Artist {
public:
    Line(Rgba color, double width, LineStyle_e style, std::string label);
    // Replaces the points; x and y must have the same length (std::invalid_argument).
    // Points that only extend the current ones (a live curve handed over whole
    // at every pass) cost only the new points: nothing else is copied or
    // reduced again, and an unchanged curve asks for no redraw.
    void set_data(const std::vector<double>& x, const std::vector<double>& y);
    void set_data(std::vector<double>&& x, std::vector<double>&& y);
    void set_data(std::span<const double> x, std::span<const double> y);
    // Adds points at the end: a growing series costs only its new points.
    void append(std::span<const double> x, std::span<const double> y);
    // Draws points another owner keeps, grows and edits, without a copy of
    // its own: every frame shows them as they stand. After the owner changed
    // them, sync() asks for the frame (of the new columns only when points
    // were just added). A later set_data or append gives the line its own
    // copy first. nullptr: std::invalid_argument.
    void share_data(std::shared_ptr<const Points> points);
    void sync();
    const std::shared_ptr<const Points>& shared_points() const { return _shared; }
    void set_color(std::string_view c);
    void set_width(double points);
    void set_style(LineStyle_e s);
    void set_label(std::string label);

    const Points& points() const { return _shared ? *_shared : _own; }
    // Read like vectors (size, [], back, span); growth never copies them.
    const GrowingArray<double>& x() const { return points().x(); }
    const GrowingArray<double>& y() const { return points().y(); }
    Rgba color() const { return _color; }
    double width() const { return _width; }
    LineStyle_e style() const { return _style; }
    const std::string& label() const { return _label; }
    bool in_legend() const { return !_label.empty() && _label[0] != '_'; }
    // Finite data bounds; false when the line has no finite point.
    bool bounds(double& xmin, double& xmax, double& ymin, double& ymax) const {
        return points().bounds(xmin, xmax, ymin, ymax);
    }

    // The renderer's cache, started over when the points were edited.
    ReducedPath& reduced() const;
    const BlockExtremes& blocks() const { return points().blocks(); }

private:
    bool extends_current(std::span<const double> x, std::span<const double> y) const;
    void restart();
    void own_points();
    Points _own;
    std::shared_ptr<const Points> _shared;
    size_t _synced_size = 0;  // the shared points as the last sync saw them
    std::uint64_t _synced_edits = 0;
    Rgba _color;
    double _width;
    LineStyle_e _style;
    std::string _label;
    mutable ReducedPath _reduced;
    mutable const Points* _reduced_of = nullptr;  // and at this edit count
    mutable std::uint64_t _reduced_edits = 0;
};

// A horizontal line across the whole axes at data y.
class HLine : public Artist {
public:
    HLine(double y, Rgba color, double width, LineStyle_e style);
    void set_y(double y);
    void set_color(std::string_view c);
    double y() const { return _y; }
    Rgba color() const { return _color; }
    double width() const { return _width; }
    LineStyle_e style() const { return _style; }

private:
    double _y;
    Rgba _color;
    double _width;
    LineStyle_e _style;
};

struct TextProps {
    std::string color = "black";
    HAlign_e ha = HA_LEFT;
    VAlign_e va = VA_BASELINE;
    std::string family{};         // empty: the style's family; "serif", "Calibri", ...
    std::string size = "medium";  // relative name or points
    Coords_e coords = COORDS_DATA;
};

class Text : public Artist {
public:
    Text(double x, double y, std::string text, const TextProps& p, double points);
    void set_position(double x, double y);
    void set_x(double x);
    void set_y(double y);
    void set_text(std::string text);
    void set_color(std::string_view c);
    void set_family(std::string family);
    void set_points(double points);  // font size; see font_points() for names
    // "small", "medium", ... of its axes' style (the current style once off them), or points.
    void set_size(std::string_view size);
    double x() const { return _x; }
    double y() const { return _y; }
    const std::string& text() const { return _text; }
    Rgba color() const { return _color; }
    HAlign_e ha() const { return _ha; }
    VAlign_e va() const { return _va; }
    const std::string& family() const { return _family; }
    double points() const { return _points; }
    Coords_e coords() const { return _coords; }

private:
    double _x, _y;
    std::string _text;
    Rgba _color;
    HAlign_e _ha;
    VAlign_e _va;
    std::string _family;
    double _points;
    Coords_e _coords;
};

struct BarProps {
    std::string face = "C0";
    std::string edge = "white";
    double edge_width = 1.0;  // points
    double alpha = 1.0;
};

// Vertical bars standing on y = 0 between consecutive edges (a histogram).
class BarContainer : public Artist {
public:
    BarContainer(std::vector<double> edges, std::vector<double> heights, const BarProps& p);
    size_t size() const { return _heights.size(); }
    void set_height(size_t i, double h);                // std::out_of_range past the end
    void set_heights(std::span<const double> heights);  // bar i gets heights[i], extra ignored
    const std::vector<double>& edges() const { return _edges; }
    const std::vector<double>& heights() const { return _heights; }
    Rgba face() const { return _face; }
    Rgba edge() const { return _edge; }
    double edge_width() const { return _edge_width; }

private:
    std::vector<double> _edges, _heights;
    Rgba _face, _edge;
    double _edge_width;
};

}  // namespace plot
