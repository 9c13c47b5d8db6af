/*
 * Builds the chart's widgets, routes the navigation menu to the toolbar and takes it all down
 * again. The constructor lays figure, canvas, hidden toolbar and value panel into one container,
 * in an order where each step uses the one before. A click on the canvas opens the popup, whose
 * entries call the small navigation methods, and these run the matching toolbar action through
 * stored member pointers. The toolbar belongs to the canvas, so none of those methods may run once
 * cv is gone.
 */
#include "chart/Chart.h"

#include "tk/Functions.h"
#include "widgets/Dialogs.h"

namespace {

// Every figure of the program uses one look, chosen before the first figure.
void use_chart_style() {
    // The static initialiser runs at the first call only, so later charts leave the style as it
    // is.
    static const bool chosen = [] {
        plot::use_style("ggplot");
        return true;
    }();
    (void)chosen;
}

// Ttk styles are shared by the whole interpreter: "TLabel" changes every ttk label without a style
// of its own. The three derived styles set only a background and inherit the white text.
void set_label_styles() {
    tk::style_configure("TLabel", {"-background", "slategray", "-foreground", "white"});
    tk::style_configure("Ok.TLabel", {"-background", "#33db09"});
    tk::style_configure("NOk.TLabel", {"-background", "#ed1a30"});
    tk::style_configure("Tight.TLabel", {"-background", "#408ef5"});
}

// With nullptr the toolbar keeps its own dialogs. Both callbacks hold the bare pointer, so the
// Dialogs object must outlive the toolbar's use of them.
void use_dialogs(plot::NavigationToolbar& toolbar, Dialogs* dialogs, const tk::Widget& canvas) {
    if (dialogs == nullptr) return;
    const std::string parent = canvas.path();
    toolbar.set_save_dialog([dialogs, parent]() -> std::optional<std::string> {
        std::string path = dialogs->ask_save_filename({.title = "Save the figure",
                                                       .parent = parent,
                                                       .filetypes = {{"Portable Network Graphics", ".png"},
                                                                     {"Scalable Vector Graphics", ".svg"},
                                                                     {"Portable Document Format", ".pdf"}},
                                                       .defaultextension = ".png",
                                                       .initialdir = "",
                                                       .initialfile = "figure.png",
                                                       .confirmoverwrite = true});
        // An empty path becomes no value, so the toolbar never gets an empty file name.
        if (path.empty()) return std::nullopt;
        return path;
    });
    toolbar.set_error_box([dialogs, parent](const std::string& title, const std::string& message) {
        dialogs->show_error(title, message, parent);
    });
}

}  // namespace

// The comma expression sets the styles while _show_actuals is initialised. That member is declared
// before figure, so the plot style is in place when the figure is constructed; moving the
// declaration below figure would break this.
Chart::Chart(const tk::Widget& root, const ChartOptions& options)
    : _show_actuals((use_chart_style(), set_label_styles(), options.show_actuals)) {
    ax = figure.add_subplot();
    ax->set_title("TORQUE VS TIME");
    ax->set_xlabel("TIME [sec]");
    ax->set_ylabel(get_y_label_string());
    line = ax->plot({}, {}, {.color = "#5a9ced"});
    ax->set_xlim(0, std::nullopt);
    ax->set_ylim(0, std::nullopt);

    container = tk::Widget::create(root, "ttk::frame");
    container.grid({"-row", options.row, "-column", options.col, "-sticky", "news"});
    container.columnconfigure(0, {"-weight", 1});
    container.rowconfigure(0, {"-weight", 1});

    cv = std::make_unique<plot::FigureCanvas>(figure, container);
    // Canvas and value panel share grid cell 0,0. The padding of 0 left and 100 right keeps a
    // strip free for the panel.
    if (_show_actuals) {
        cv->get_tk_widget().grid({"-row", 0, "-column", 0, "-sticky", "news", "-padx", tk::Obj::list({0, 100})});
    } else {
        cv->get_tk_widget().grid({"-row", 0, "-column", 0, "-sticky", "news"});
    }
    cv->draw();

    _hidden_toolbar_container = tk::Widget::create(container, "ttk::frame");
    _hidden_toolbar = &cv->toolbar();
    use_dialogs(*_hidden_toolbar, options.dialogs, cv->get_tk_widget());

    // The panel comes first because set_status_value configures a label created here.
    _add_actual_values_wdgs();
    set_status_value("Ready");

    const auto open_menu = [this](const tk::Event& e) { _open_toolbar_menu(e); };
    _bindings.push_back(tk::bind(cv->get_tk_widget(), "<Button-3>", open_menu, true));
    _bindings.push_back(tk::bind(cv->get_tk_widget(), "<Double-Button-1>", open_menu, true));

    // Needs _hidden_toolbar, so it cannot move above the toolbar's setup.
    zoom_func();
}

Chart::~Chart() {
    // The timer and the menu call back into this chart: they go first.
    animation_func.reset();
    toolbar_popup.reset();
    _bindings.clear();
    cv.reset();
    // An exception leaving a destructor would end the program, so a failing destroy is swallowed.
    try {
        container.destroy();
    } catch (...) {  // Tk already gone: nothing left to take down
    }
}

// ------------------------------------------------------------------ navigation

void Chart::_open_toolbar_menu(const tk::Event& event) {
    // The popup is built at the first click and only moved afterwards.
    if (!toolbar_popup) {
        const GuiRightClickPopup::Entries entries = {
            {"Home", [this] { home_func(); }}, {"Back", [this] { back_func(); }}, {"Forward", [this] { fw_func(); }},
            {"Move", [this] { pan_func(); }},  {"Zoom", [this] { zoom_func(); }}, {"Save", [this] { save_func(); }},
        };
        toolbar_popup = std::make_unique<ToolbarPopup>(event.x_root, event.y_root, cv->get_tk_widget(), entries);
    } else {
        toolbar_popup->move_to(event.x_root, event.y_root);
    }
    toolbar_popup->open();
}

void Chart::home_func() { (_hidden_toolbar->*_eqtoolbar_home_func)(); }
void Chart::back_func() { (_hidden_toolbar->*_eqtoolbar_back_func)(); }
void Chart::fw_func() { (_hidden_toolbar->*_eqtoolbar_fw_func)(); }
void Chart::pan_func() { (_hidden_toolbar->*_eqtoolbar_pan_func)(); }
void Chart::zoom_func() { (_hidden_toolbar->*_eqtoolbar_zoom_func)(); }
void Chart::save_func() { (_hidden_toolbar->*_eqtoolbar_save_func)(); }

// ------------------------------------------------------------------ store

void Chart::clean() {
    MeasureStore::clean();
    // Both getters return 0 until a pass sees samples again. The band values stay stored, so a
    // later clear cycle can draw them anew.
    _tq_actual = 0.0;
    _tq_peak = 0.0;
    ax->clear();
    // The report chart gets no passes: without this it would keep showing
    // the last plot until something else redraws it.
    cv->draw_idle();
}
