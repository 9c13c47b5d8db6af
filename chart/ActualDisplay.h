#pragma once
// The large read-out of the Real-time tab: a rounded panel coloured by the
// state of the tightening, with up to four centred lines (mode, actual torque
// in large type, target, maximum peak). Torques arrive already in the unit
// shown; the display converts nothing.
//
//   auto host = tk::Widget::create(tab, "ttk::frame", {"-style", "White.TFrame"});
//   host.grid({"-row", 0, "-column", 1});
//   ActualDisplay disp(host);                       // column 0, row 0 of host
//   disp.update({.mode_str = "MODE: PEAK", .hide_max_peak = true});
//   disp.update({.tq_targ = 250.0, .unit_str = "cNm"});
//   disp.update({.tq_actual = 12.35, .status = display::TIGHTENING});
//   disp.update({.tq_actual = 251.2, .status = display::OK});
//   disp.update({.max_peak = 260.0, .max_peak_over = true});
//
// Every update redraws the panel before it returns, and so does every resize
// or move of the display's frame; a redraw that would show nothing new
// leaves the canvas alone.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/PlainNumber.h"
#include "tk/Command.h"
#include "tk/Widget.h"

namespace display {

enum Status_e : int {
    READY = 0,       // nothing under way: start-up, reset, all reports deleted, track result
    TIGHTENING = 1,  // samples are arriving
    OK = 2,          // the last result was good
    NOK = 3,         // the last result was rejected
    UNKNOWN = 4,
};

inline constexpr const char* COLOR_RECT_DEFAULT = "#ffffff";
inline constexpr const char* COLOR_RECT_OUTER_OK = "#1ba124";
inline constexpr const char* COLOR_RECT_OUTER_NOK = "#F5677a";
inline constexpr const char* COLOR_RECT_INNER_OK = "#138a1b";
inline constexpr const char* COLOR_RECT_INNER_NOK = "#fc2626";
inline constexpr const char* COLOR_TEXT_DEFAULT = "#000000";
inline constexpr const char* COLOR_TEXT_ALTERNATIVE = "#ffffff";
// The maximum peak over the upper limit: yellow on the red panel, dark red elsewhere.
inline constexpr const char* COLOR_PEAK_OVER_ON_NOK = "#ffff00";
inline constexpr const char* COLOR_PEAK_OVER = "#d00000";
inline constexpr const char* FONT_FAMILY = "Calibri";
inline constexpr int FONT_SMALL_SIZE = 12;
inline constexpr int FONT_ACTUAL_MAX = 34;
inline constexpr int FONT_ACTUAL_MIN = 14;
inline constexpr double FONT_CAP_HEIGHT_EM = 0.632;
inline constexpr int LINES_MIN_GAP_PX = 4;

// One text item on a canvas, redrawn in place.
class Text {
public:
    struct Fields {
        std::optional<double> x1{}, y1{};
        std::optional<std::vector<std::string>> font{};  // family, size in points, style
        std::optional<std::string> anchor{}, color{}, text{};
    };

    Text(double x1 = 0, double y1 = 0, std::vector<std::string> font = {"Calibri", "12"}, std::string anchor = "center",
         std::string color = COLOR_TEXT_DEFAULT, std::string text = "");

    // Given fields replace the stored ones; draws nothing.
    void update(const Fields& f);
    // Replaces the previous item with a new one from the stored fields.
    void draw(const tk::Widget& cv);

    std::optional<std::string> _wdg;  // canvas item id while drawn
    double _x1, _y1;
    std::vector<std::string> _font;
    std::string _anchor;
    std::string _color;
    std::string _text;
};

// One rounded rectangle on a canvas, filled by status.
class RoundedRect {
public:
    RoundedRect(double x1 = 0, double y1 = 0, double x2 = 10, double y2 = 10, double radius = 25,
                std::vector<std::string> status_colors = {});

    void update_coordinates(double x1, double y1, double x2, double y2);
    // Replaces the previous polygon; extra options go to its creation.
    // Returns the new item's id.
    std::string draw(const tk::Widget& cv, int status, std::span<const tk::Obj> options = {});
    // The fill a status gets: its own colour when the list has one, else the default.
    std::string fill_for(int status) const;

    double _x1, _y1, _x2, _y2;
    double _radius;
    std::vector<std::string> _status_colors;
    std::optional<std::string> _poligon;  // canvas item id while drawn
};

}  // namespace display

using display::Status_e;

// Every field is optional; a field left out keeps the stored value.
struct ActualDisplayUpdate {
    std::optional<PlainNumber> tq_actual{};
    std::optional<PlainNumber> tq_targ{};
    std::optional<PlainNumber> tq_peak{};
    std::optional<std::string> unit_str{};
    std::optional<Status_e> status{};
    std::optional<std::string> mode_str{};  // "" hides the mode line
    std::optional<double> max_peak{};
    std::optional<bool> max_peak_over{};
    bool hide_max_peak = false;  // wins over max_peak
};

class ActualDisplay {
public:
    using Update = ActualDisplayUpdate;

    explicit ActualDisplay(const tk::Widget& parent, int col = 0, int row = 0);
    ~ActualDisplay();
    ActualDisplay(const ActualDisplay&) = delete;
    ActualDisplay& operator=(const ActualDisplay&) = delete;

    // Stores the given values and redraws before returning.
    void update(const Update& u = {});
    // The whole redraw; the handler of the frame's <Configure>.
    void draw();

private:
    PlainNumber _tq_actual_value = 0.0;
    PlainNumber _tq_targ_value = 0.0;
    PlainNumber _tq_peak_value = 0.0;
    std::string _unit_str = "cNm";
    Status_e _status = display::READY;
    std::string _mode_str;
    std::optional<double> _max_peak_value;
    bool _max_peak_over = false;

    struct Line {
        display::Text* text;
        std::string str;
        int size;
        std::string color;
    };
    // The bold font of that size, made once and kept. Always the same object:
    // the toolkit keeps the font it found for it, instead of looking the
    // font up again in the system at every measurement.
    const tk::Obj& _font(int size);
    void _hide_text(display::Text& text_obj);
    std::vector<Line> _lines(const std::string& text_color);

    tk::Widget _frame;
    tk::Widget cv;
    display::RoundedRect _outer_rect;
    display::RoundedRect _inner_rect;
    display::Text _tq_actual_text, _tq_targ_text, _mode_text, _max_peak_text;
    std::map<int, tk::Obj> _fonts;
    int _fitted_size = display::FONT_ACTUAL_MAX;  // the actual torque's size at the last draw
    // What the canvas shows now: a redraw with the same inputs would change nothing.
    struct Drawn {
        int width, height, status;
        std::string mode;
        PlainNumber actual, targ;
        std::string unit;
        std::optional<double> max_peak;
        bool over;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> _drawn;
    // The frame's size as its last <Configure> left it.
    int _width = 0, _height = 0;
    tk::Command _configure;
};
