// The actual / peak / status panel beside the figure.
#include "chart/Chart.h"
#include "records/NumFormat.h"

namespace {
constexpr const char* kPanelFont = "Calibri 14";
}

void Chart::_add_actual_values_wdgs() {
    if (!_show_actuals) return;
    curr_values_container = tk::Widget::create(container, "ttk::frame");
    curr_values_container.grid({"-column", 0, "-row", 0, "-sticky", "nes", "-padx", tk::Obj::list({0, 0})});
    lbl_curr_tqval = _add_value_row(0, "Actual ", _textvar_tqval, "0.00");
    lbl_peak_tqval = _add_value_row(1, "Peak ", _textvar_peak_tqval, "100.00");
    lbl_status_val = _add_value_row(2, "Status ", _textvar_status_val, "READY");
}

tk::Widget Chart::_add_value_row(int row, const std::string& caption, tk::StringVar& var, const std::string& initial) {
    auto caption_lbl = tk::Widget::create(
        curr_values_container, "ttk::label",
        {"-style", "TLabel", "-anchor", "w", "-borderwidth", 0, "-text", caption, "-font", kPanelFont});
    caption_lbl.grid({"-column", 0, "-row", row, "-sticky", "news", "-pady", 10});
    auto value_lbl = tk::Widget::create(curr_values_container, "ttk::label",
                                        {"-style", "TLabel", "-anchor", "e", "-justify", "right", "-borderwidth", 0,
                                         "-width", 12, "-textvariable", var, "-font", kPanelFont});
    value_lbl.grid({"-column", 1, "-row", row, "-sticky", "news", "-pady", 10});
    var.set(initial);
    (row == 0 ? lbl_curr_tq : row == 1 ? lbl_peak_tq : lbl_status) = caption_lbl;
    return value_lbl;
}

void Chart::set_status_value(const std::string& value_str, std::optional<bool> ok) {
    if (!_show_actuals) return;
    lbl_status_val.configure({"-style", !ok ? "Tight.TLabel" : *ok ? "Ok.TLabel" : "NOk.TLabel"});
    _textvar_status_val.set(value_str);
}

void Chart::show_values() {
    if (!_show_actuals) return;
    // Only changed values reach Tk: most passes change nothing.
    if (_values_shown && _tq_actual == _shown_actual && _tq_peak == _shown_peak) return;
    _textvar_tqval.set(format_real(_tq_actual));
    _textvar_peak_tqval.set(format_real(_tq_peak));
    _shown_actual = _tq_actual;
    _shown_peak = _tq_peak;
    _values_shown = true;
}
