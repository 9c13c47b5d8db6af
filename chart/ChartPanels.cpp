// The actual / peak / status panel beside the figure.
#include "chart/Chart.h"
#include "records/NumFormat.h"

namespace {
// A Tk font description: family, then size in points.
constexpr const char* kPanelFont = "Calibri 14";
}

// Without show_actuals the labels stay unset, which is why set_status_value and show_values test
// the same flag before touching them.
void Chart::_add_actual_values_wdgs() {
    if (!_show_actuals) return;
    curr_values_container = tk::Widget::create(container, "ttk::frame");
    // Sticking to top, bottom and right, but not left, keeps the panel at its natural width
    // against the right edge, over the strip the canvas leaves free.
    curr_values_container.grid({"-column", 0, "-row", 0, "-sticky", "nes", "-padx", tk::Obj::list({0, 0})});
    int row = 0;
    _add_current_tq_wdgs(curr_values_container, 0, row++, kPanelFont);
    _add_peak_tq_wdgs(curr_values_container, 0, row++, kPanelFont);
    _add_status_wdgs(curr_values_container, 0, row++, kPanelFont);
}

void Chart::_add_current_tq_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady,
                                 int /*padx*/) {
    std::tie(lbl_curr_tq, lbl_curr_tqval) = value_row(parent, col, row, font, pady, "Actual ", _textvar_tqval, "0.00");
}

void Chart::_add_peak_tq_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady,
                              int /*padx*/) {
    // The initial text stands until show_values first runs.
    std::tie(lbl_peak_tq, lbl_peak_tqval) =
        value_row(parent, col, row, font, pady, "Peak ", _textvar_peak_tqval, "100.00");
}

void Chart::_add_status_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady,
                             int /*padx*/) {
    std::tie(lbl_status, lbl_status_val) =
        value_row(parent, col, row, font, pady, "Status ", _textvar_status_val, "READY");
}

// Builds caption and value labels and returns them in that order, which the callers' std::tie
// relies on. The value label follows var, so later changes go through the variable alone; var must
// therefore live as long as the label.
std::pair<tk::Widget, tk::Widget> Chart::value_row(const tk::Widget& parent, int col, int row, const std::string& font,
                                                   int pady, const std::string& caption, tk::StringVar& var,
                                                   const std::string& initial) {
    auto caption_lbl = tk::Widget::create(
        parent, "ttk::label", {"-style", "TLabel", "-anchor", "w", "-borderwidth", 0, "-text", caption, "-font", font});
    caption_lbl.grid({"-column", col, "-row", row, "-sticky", "news", "-pady", pady});
    // The fixed width of 12 characters keeps the column steady as numbers grow or shrink.
    auto value_lbl = tk::Widget::create(parent, "ttk::label",
                                        {"-style", "TLabel", "-anchor", "e", "-justify", "right", "-borderwidth", 0,
                                         "-width", 12, "-textvariable", var, "-font", font});
    value_lbl.grid({"-column", col + 1, "-row", row, "-sticky", "news", "-pady", pady});
    var.set(initial);
    return {caption_lbl, value_lbl};
}

void Chart::set_status_value(const std::string& value_str, std::optional<bool> ok) {
    if (!_show_actuals) return;
    // The optional is tested before its value: none gives blue, true green, false red.
    lbl_status_val.configure({"-style", !ok ? "Tight.TLabel" : *ok ? "Ok.TLabel" : "NOk.TLabel"});
    _textvar_status_val.set(value_str);
}

// _values_shown starts false, so the first call writes even when both values are still 0.0 and
// replaces the initial texts. After that, a peak going from 12.35 to 12.4 rewrites both variables,
// while an unchanged pair returns early.
void Chart::show_values() {
    if (!_show_actuals) return;
    // Only changed values reach Tk: most passes change nothing.
    if (_values_shown && _tq_actual == _shown_actual && _tq_peak == _shown_peak) return;
    _textvar_tqval.set(format_real(_tq_actual));
    _textvar_peak_tqval.set(format_real(_tq_peak));
    // Remembered only after both writes: if one throws, the next pass tries again.
    _shown_actual = _tq_actual;
    _shown_peak = _tq_peak;
    _values_shown = true;
}
