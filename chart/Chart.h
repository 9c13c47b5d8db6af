#pragma once
// The torque-versus-time chart. The live chart follows the tightening in
// progress and keeps every measure and report (it is a MeasureStore, see
// chart/Measure.h); the report chart draws one finished measure at a time.
//
//   Chart live(tab_frame, {.col = 0, .row = 0, .dialogs = &dialogs});
//   live.set_measure_unit(unit);                  // at every acquisition start
//   live.keep_measures_history(true);
//   live.append_new_measure(id);
//   live.set_target_interval_data(150.0, 10);     // cNm, percent
//   live.set_limit_interval_data(100.0, 200.0);   // cNm
//   live.save_samples(id, samples);               // every samples message
//   live.update_chart();                          // every 10 ms while connected
//   display.update({.tq_actual = live.get_actual_value(), .status = display::TIGHTENING});
//
//   Chart report(stats_tab, {.col = 1, .row = 0});
//   report.plot_measure(live.find_measure(id).get());   // bands and caption in its unit
//
// A right click or a double click on the plot opens the navigation menu:
// Home, Back, Forward, Move, Zoom, Save. Main thread only.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/GuiRightClickPopup.h"
#include "chart/MeasureStore.h"
#include "plot/Plot.h"
#include "tk/Bind.h"
#include "tk/Var.h"
#include "tk/Widget.h"

class Dialogs;

struct ChartOptions {
    int col = 0;  // grid cell in the parent
    int row = 0;
    bool show_actuals = false;   // the actual / peak / status panel at the right
    Dialogs* dialogs = nullptr;  // save dialog and error box of "Save"; nullptr: Tk's own
};

class Chart : public MeasureStore {
public:
    Chart(const tk::Widget& root, const ChartOptions& options = {});
    ~Chart() override;

    // --- navigation menu --------------------------------------------------
    void _open_toolbar_menu(const tk::Event& event);
    void home_func();
    void back_func();
    void fw_func();
    void pan_func();
    void zoom_func();
    void save_func();

    // --- live drawing -----------------------------------------------------
    // Band values in cNm (tolerance in percent), or none for free run. The
    // chart keeps them in its unit for drawing; the current measure keeps
    // them as given. Drawn at the next clear cycle.
    void set_limit_interval_data(std::optional<double> y_lower_lim, std::optional<double> y_upper_lim);
    void set_target_interval_data(std::optional<double> targ, std::optional<double> tol);
    // The two bands with their labels ending at x (time axis); the target's
    // name starts at time 0.
    void _set_y_lims(double x);
    void _set_y_targ_lims(double x);
    // One pass of the live view; returns the curve it keeps up to date.
    std::shared_ptr<plot::Line> _animate(std::optional<int> interval = std::nullopt);
    void update_chart();
    // Passes driven by the toolkit's timer every interval ms.
    plot::Animation& update_chart_auto(int interval);
    // Torque of the last sample and the peak shown, 2 decimals, as the last
    // pass that saw samples computed them.
    double get_actual_value() const { return _tq_actual; }
    double get_peak_value() const { return _tq_peak; }
    // Also empties the view.
    void clean() override;

    // --- finished measure -------------------------------------------------
    // Replaces the plot with the measure, its bands and caption in the unit
    // it was recorded in; nullptr does nothing. With stats (cm, cmk, avg,
    // std) four caption lines stand in the top right corner.
    void plot_measure(const Measure* measure, const std::optional<std::array<double, 4>>& stats_data_array = {});
    void plot_measure_from_id(int measure_id);

    // --- value panels -----------------------------------------------------
    // Status text on blue (ok none), green (true) or red (false).
    void set_status_value(const std::string& value_str, std::optional<bool> ok = std::nullopt);

    // The main window writes the unit's own peak here for a peak program.
    double _tq_peak = 0.0;

    // Figure objects.
    const bool _show_actuals;
    plot::Figure figure;
    std::shared_ptr<plot::Axes> ax;
    std::shared_ptr<plot::Line> line;
    tk::Widget container;
    std::unique_ptr<plot::FigureCanvas> cv;
    tk::Widget _hidden_toolbar_container;  // never placed: the toolbar is never seen
    plot::NavigationToolbar* _hidden_toolbar = nullptr;
    using ToolbarAction = void (plot::NavigationToolbar::*)();
    ToolbarAction _eqtoolbar_home_func = &plot::NavigationToolbar::home;
    ToolbarAction _eqtoolbar_back_func = &plot::NavigationToolbar::back;
    ToolbarAction _eqtoolbar_fw_func = &plot::NavigationToolbar::forward;
    ToolbarAction _eqtoolbar_pan_func = &plot::NavigationToolbar::pan;
    ToolbarAction _eqtoolbar_zoom_func = &plot::NavigationToolbar::zoom;
    ToolbarAction _eqtoolbar_save_func = &plot::NavigationToolbar::save_figure;
    std::unique_ptr<ToolbarPopup> toolbar_popup;
    std::unique_ptr<plot::Animation> animation_func;

    // Value panels (only with show_actuals).
    tk::Widget curr_values_container;
    tk::Widget lbl_curr_tq, lbl_curr_tqval, lbl_peak_tq, lbl_peak_tqval, lbl_status, lbl_status_val;
    tk::StringVar _textvar_tqval, _textvar_peak_tqval, _textvar_status_val;

private:
    // Torque limits and targets reach the chart in cNm with at most this
    // many decimals (a program record's ten-thousandths).
    static constexpr int BAND_CNM_DECIMALS = 4;
    // A band's or limit's value in unit, nothing lost.
    static std::optional<double> band_in_unit(std::optional<double> cnm, Units_e unit);
    // A band label: serif, "small", right-aligned at x.
    std::shared_ptr<plot::Text> band_label(double x, double y, const std::string& text, const char* color,
                                           plot::VAlign_e va);
    void _add_actual_values_wdgs();
    // One row of the panel: caption at col, value at col + 1 (padx has no effect).
    void _add_current_tq_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady = 10,
                              int padx = 0);
    void _add_peak_tq_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady = 10,
                           int padx = 0);
    void _add_status_wdgs(const tk::Widget& parent, int col, int row, const std::string& font, int pady = 10,
                          int padx = 0);
    std::pair<tk::Widget, tk::Widget> value_row(const tk::Widget& parent, int col, int row, const std::string& font,
                                                int pady, const std::string& caption, tk::StringVar& var,
                                                const std::string& initial);
    void show_values();
    void clear_cycle(double x_max, double y_max);
    void follow(const std::shared_ptr<Measure>& shown);

    std::optional<double> _y_lower_lim, _y_upper_lim, _y_target, _y_tol;
    std::shared_ptr<plot::Text> text_lower_lim, text_upper_lim, text_targ, text_targ_upper_lim, text_targ_lower_lim;
    double _tq_actual = 0.0;

    double _label_x = 0.0;  // where the band labels end now
    double _shown_actual = 0.0, _shown_peak = 0.0;
    bool _values_shown = false;

    std::vector<tk::Command> _bindings;
};
