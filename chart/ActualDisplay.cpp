/*
 * Paints a measurement panel on a Tk canvas: two nested rounded rectangles coloured by status,
 * with a centred column of text lines on top. New values enter through update() and new sizes
 * through the <Configure> binding, and both end in draw(), which compares a snapshot of its inputs
 * with the last one drawn. When something differs, it lays out the rectangles, takes the text
 * lines from _lines() and fits the actual value's font size to the space left. The Text and
 * RoundedRect helpers keep the id of their canvas item, so each redraw replaces the old item.
 */
#include "chart/ActualDisplay.h"

#include <algorithm>

#include "records/NumFormat.h"
#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

namespace display {

Text::Text(double x1, double y1, std::vector<std::string> font, std::string anchor, std::string color, std::string text)
    : _x1(x1),
      _y1(y1),
      _font(std::move(font)),
      _anchor(std::move(anchor)),
      _color(std::move(color)),
      _text(std::move(text)) {}

// Fields left empty keep their earlier value, and the canvas shows the change only at the next
// draw().
void Text::update(const Fields& f) {
    if (f.x1) _x1 = *f.x1;
    if (f.y1) _y1 = *f.y1;
    if (f.font) _font = *f.font;
    if (f.anchor) _anchor = *f.anchor;
    if (f.color) _color = *f.color;
    if (f.text) _text = *f.text;
}

// The item is deleted and created anew, which puts it on top of the canvas's stacking order.
void Text::draw(const tk::Widget& cv) {
    if (_wdg) cv.call({"delete", *_wdg});
    _wdg = cv.call({"create", "text", _x1, _y1, "-text", _text, "-font", tk::Obj(_font), "-anchor", _anchor, "-fill",
                    _color})
               .str();
}

RoundedRect::RoundedRect(double x1, double y1, double x2, double y2, double radius,
                         std::vector<std::string> status_colors)
    : _x1(x1), _y1(y1), _x2(x2), _y2(y2), _radius(radius), _status_colors(std::move(status_colors)) {}

void RoundedRect::update_coordinates(double x1, double y1, double x2, double y2) {
    _x1 = x1;
    _y1 = y1;
    _x2 = x2;
    _y2 = y2;
}

// The status is the index into the colour list. A value outside the range or past the list's end,
// such as 4 with four colours, gets the default fill.
std::string RoundedRect::fill_for(int status) const {
    if (status >= READY && status < UNKNOWN && static_cast<size_t>(status) < _status_colors.size())
        return _status_colors[static_cast<size_t>(status)];
    return COLOR_RECT_DEFAULT;
}

// With x1 = y1 = 5 and r = 25, the top left corner runs from (5, 30) to (30, 5), both doubled, and
// is pulled towards the single point (5, 5). The caller's options come last, so they override the
// defaults set here.
std::string RoundedRect::draw(const tk::Widget& cv, int status, std::span<const tk::Obj> options) {
    if (_poligon) cv.call({"delete", *_poligon});
    const double r = _radius;
    // Each straight edge's ends are doubled so the spline keeps the edge
    // straight; each corner point becomes a curve of radius r.
    const std::pair<double, double> pts[] = {
        {_x1 + r, _y1}, {_x1 + r, _y1}, {_x2 - r, _y1}, {_x2 - r, _y1}, {_x2, _y1},     {_x2, _y1 + r}, {_x2, _y1 + r},
        {_x2, _y2 - r}, {_x2, _y2 - r}, {_x2, _y2},     {_x2 - r, _y2}, {_x2 - r, _y2}, {_x1 + r, _y2}, {_x1 + r, _y2},
        {_x1, _y2},     {_x1, _y2 - r}, {_x1, _y2 - r}, {_x1, _y1 + r}, {_x1, _y1 + r}, {_x1, _y1},
    };
    std::vector<tk::Obj> argv{"create", "polygon"};
    for (auto [x, y] : pts) {
        argv.emplace_back(x);
        argv.emplace_back(y);
    }
    for (const char* o : {"-smooth", "1", "-outline", "lightgrey", "-fill"}) argv.emplace_back(o);
    argv.emplace_back(fill_for(status));
    argv.insert(argv.end(), options.begin(), options.end());
    _poligon = cv.call(std::span<const tk::Obj>(argv)).str();
    return *_poligon;
}

}  // namespace display

using namespace display;

// The rectangles' coordinates are placeholders that draw() replaces, and their colour lists are
// ordered by status. Nothing is painted here: the first drawing comes from a <Configure> event or
// from update().
ActualDisplay::ActualDisplay(const tk::Widget& parent, int col, int row)
    : _outer_rect(0, 0, 10, 10, 25,
                  {COLOR_RECT_DEFAULT, COLOR_RECT_DEFAULT, COLOR_RECT_OUTER_OK, COLOR_RECT_OUTER_NOK}),
      _inner_rect(0, 0, 10, 10, 25,
                  {COLOR_RECT_DEFAULT, COLOR_RECT_DEFAULT, COLOR_RECT_INNER_OK, COLOR_RECT_INNER_NOK}) {
    _frame = tk::Widget::create(parent, "ttk::frame");
    _frame.grid({"-column", col, "-row", row, "-sticky", "news"});
    _frame.columnconfigure(0, {"-weight", 1});
    _frame.rowconfigure(0, {"-weight", 1});
    cv = tk::Widget::create(_frame, "canvas",
                            {"-background", "white", "-width", 250, "-height", 150, "-borderwidth", 0});
    cv.grid({"-column", 0, "-row", 0, "-sticky", "nes"});
    _width = tk::winfo_int("width", _frame);
    _height = tk::winfo_int("height", _frame);
    // The frame's size is read only when it changes, so that a redraw with
    // nothing new asks the toolkit nothing.
    _configure = tk::bind(
        _frame, "<Configure>",
        [this](const tk::Event&) {
            _width = tk::winfo_int("width", _frame);
            _height = tk::winfo_int("height", _frame);
            draw();
        },
        false, tk::NO_FIELDS);
}

ActualDisplay::~ActualDisplay() {
    // The binding's callback captures this, so it goes before the widgets are torn down.
    _configure.reset();
    if (!tk::Interp::exists()) return;
    try {
        _frame.destroy();
        // Named fonts belong to the interpreter and would outlive the frame.
        for (const auto& [size, name] : _fonts) tk::call({"font", "delete", name});
    } catch (const std::exception&) {
    }
}

void ActualDisplay::update(const Update& u) {
    if (u.tq_actual) _tq_actual_value = *u.tq_actual;
    if (u.tq_targ) _tq_targ_value = *u.tq_targ;
    if (u.tq_peak) _tq_peak_value = *u.tq_peak;
    if (u.unit_str) _unit_str = *u.unit_str;
    if (u.status) _status = *u.status;
    if (u.mode_str) _mode_str = *u.mode_str;
    // Hiding wins when both hide_max_peak and max_peak are set.
    if (u.hide_max_peak)
        _max_peak_value.reset();
    else if (u.max_peak)
        _max_peak_value = *u.max_peak;
    if (u.max_peak_over) _max_peak_over = *u.max_peak_over;
    // Drawn at once: the samples of a flood each update the display, and an
    // event per update would cost the toolkit far more than the drawing.
    draw();
}

// Creates one named font per size on first use and keeps it until the destructor. These fonts
// serve for measuring; the text items get a family, size and weight list instead.
const tk::Obj& ActualDisplay::_font(int size) {
    auto it = _fonts.find(size);
    if (it == _fonts.end()) {
        tk::Obj name = tk::call({"font", "create", "-family", FONT_FAMILY, "-size", size, "-weight", "bold"});
        it = _fonts.emplace(size, std::move(name)).first;
    }
    return it->second;
}

void ActualDisplay::_hide_text(Text& text_obj) {
    if (!text_obj._wdg) return;
    cv.call({"delete", *text_obj._wdg});
    // Forgetting the id keeps a later Text::draw() from deleting an item that is already gone.
    text_obj._wdg.reset();
}

// Returns the lines from top to bottom and, as a side effect, removes the items of lines not shown
// now. draw() relies on the actual value coming right after the optional mode line.
std::vector<ActualDisplay::Line> ActualDisplay::_lines(const std::string& text_color) {
    std::vector<Line> lines;
    if (_mode_str.empty())
        _hide_text(_mode_text);
    else
        lines.push_back({&_mode_text, _mode_str, FONT_SMALL_SIZE, text_color});
    lines.push_back({&_tq_actual_text, _tq_actual_value.text() + "  " + _unit_str, FONT_ACTUAL_MAX, text_color});
    lines.push_back(
        {&_tq_targ_text, "TARGET: " + _tq_targ_value.text() + " " + _unit_str, FONT_SMALL_SIZE, text_color});
    if (_max_peak_value) {
        std::string color = text_color;
        if (_max_peak_over) color = _status == NOK ? COLOR_PEAK_OVER_ON_NOK : COLOR_PEAK_OVER;
        lines.push_back({&_max_peak_text, "MAX PEAK: " + format_fixed(*_max_peak_value, 2) + " " + _unit_str,
                         FONT_SMALL_SIZE, color});
    } else {
        _hide_text(_max_peak_text);
    }
    return lines;
}

void ActualDisplay::draw() {
    // The panel is drawn in the canvas's own coordinates: where the frame
    // sits in its parent does not move the drawing.
    const int W = _width;
    const int H = _height;
    // Peak programs update at every processing pass, and every samples
    // message updates too; most bring nothing new, and then the canvas is
    // left alone.
    Drawn now{W,
              H,
              _status,
              _mode_str,
              _tq_actual_value,
              _tq_targ_value,
              _unit_str,
              _max_peak_value,
              _max_peak_over};
    // Whatever affects the picture must be part of Drawn, or a change to it alone would never be
    // painted.
    if (_drawn == now) return;
    _drawn = std::move(now);
    // Rectangles come before the texts, since newer items cover older ones. For a 250 x 150 frame
    // the outer one spans 5,5 to 245,145 and the inner one 10,10 to 240,140, leaving w = 230 and h
    // = 130.
    _outer_rect.update_coordinates(5, 5, W - 5, H - 5);
    _outer_rect.draw(cv, _status);
    const RoundedRect& o = _outer_rect;
    _inner_rect.update_coordinates(o._x1 + 5, o._y1 + 5, o._x2 - 5, o._y2 - 5);
    _inner_rect.draw(cv, _status);
    const RoundedRect& in = _inner_rect;
    const double cx = in._x1 + (in._x2 - in._x1) / 2;
    const double w = in._x2 - in._x1;
    const double h = in._y2 - in._y1;

    const std::string text_color =
        (_status == READY || _status == TIGHTENING) ? COLOR_TEXT_DEFAULT : COLOR_TEXT_ALTERNATIVE;
    std::vector<Line> lines = _lines(text_color);
    const size_t actual = _mode_str.empty() ? 0 : 1;
    const double n = static_cast<double>(lines.size());

    // Font sizes are in points, 72 to the inch, so p turns them into pixels. Line heights count
    // capitals only, not the full font height.
    const double p = tk::pixels_per_inch(cv) / 72.0;
    auto cap = [p](int size) { return FONT_CAP_HEIGHT_EM * size * p; };
    double fixed = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != actual) fixed += cap(lines[i].size);
    // There is a gap above, below and between the lines: three lines need four.
    const double gaps = (n + 1) * LINES_MIN_GAP_PX;

    // The largest size that fits, looked for from the last one: the value
    // changes at every pass of a tightening, its width seldom by a size.
    const auto fits = [&](int s) {
        // The text is centred, so the 20 pixels leave 10 on either side.
        return tk::font_measure(_font(s), lines[actual].str) <= w - 20 && fixed + cap(s) + gaps <= h;
    };
    // If the last size was 40 and the largest that fits is 42, then 40 to 43 are tried and 42 is
    // kept. Shrinking stops at FONT_ACTUAL_MIN even if that is still too large.
    int size = std::clamp(_fitted_size, FONT_ACTUAL_MIN, FONT_ACTUAL_MAX);
    if (fits(size)) {
        while (size < FONT_ACTUAL_MAX && fits(size + 1)) ++size;
    } else {
        while (size > FONT_ACTUAL_MIN && !fits(size)) --size;
    }
    _fitted_size = size;
    lines[actual].size = size;

    double total = 0;
    for (const Line& l : lines) total += cap(l.size);
    // Spare height is shared evenly: h = 130, total = 70 and three lines give gaps of 15. Lines
    // too tall for the panel get no gap.
    const double gap = std::max(0.0, (h - total) / (n + 1));
    double y = in._y1;
    for (Line& l : lines) {
        // y is now the line's baseline. Anchor "s" places the bottom of the text box, which lies
        // one descent lower, so the descent is added for the item only: baseline 45 and descent 6
        // give 51, while the next line still counts from 45.
        y += gap + cap(l.size);
        const double descent = tk::font_metric(_font(l.size), "-descent");
        l.text->update({.x1 = cx,
                        .y1 = y + descent,
                        .font = std::vector<std::string>{FONT_FAMILY, std::to_string(l.size), "bold"},
                        .anchor = "s",
                        .color = l.color,
                        .text = l.str});
        l.text->draw(cv);
    }
}
