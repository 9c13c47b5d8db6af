/*
 * Draws the curves of several measures on one set of axes in a pop-up window. The measures and the
 * unit are only stored at first; open() then builds window, figure and curves anew and makes the
 * canvas last, once the figure is complete. The measures themselves are never changed, as each
 * curve is converted in a copy.
 */
#include "chart/GuiComparePopup.h"

#include <iostream>

#include "records/Units.h"
#include "tk/Widget.h"

namespace {

// A unit without a text is taken as cNm, said once on the console.
int known_unit(int unit, const char* whose) {
    if (get_unit_as_str(unit)) return unit;
    std::cout << "GuiComparePopup unknown unit " << unit << " of " << whose << ", taken as cNm" << std::endl;
    return units::CNM;
}

}  // namespace

GuiComparePopup::GuiComparePopup(int x, int y, MeasureRowPairs measures)
    : CustomPopup(x, y), _measures(std::move(measures)) {}

GuiComparePopup::~GuiComparePopup() {
    // The canvas goes before the base takes the window down.
    cv.reset();
}

void GuiComparePopup::set_unit(int unit) { _unit = unit; }

void GuiComparePopup::open() {
    if (is_open()) close();  // one window per object, never two
    _open();
    popup.columnconfigure(0, {"-weight", 1});
    popup.rowconfigure(0, {"-weight", 1});
    // A canvas left from an earlier open() was made from the old figure, so it goes before that
    // figure is replaced.
    cv.reset();
    figure = std::make_unique<plot::Figure>();
    ax = figure->add_subplot();

    // Settled once, ahead of the caption and the loop: the caption's text is then sure to exist,
    // and every curve is compared with the same unit.
    const int unit = known_unit(_unit, "the window");
    ax->set_title("TORQUE VS TIME");
    ax->set_xlabel("TIME [sec]");
    ax->set_ylabel("TORQUE [" + *get_unit_as_str(unit) + "]");
    for (const auto& [measure, text] : _measures) {
        if (!measure) continue;
        const int from = known_unit(measure->unit, ("measure " + std::to_string(measure->id())).c_str());
        std::vector<double> y = measure->y_list().to_vector();
        if (from != unit) {
            const int decimals = exact_decimals(unit, SAMPLE_CNM_DECIMALS);
            for (double& v : y) v = convert_from_to(from, unit, v, 1, decimals);
        }
        ax->plot(measure->t_list().to_vector(), std::move(y), {.width = 0.9, .label = text});
    }
    ax->legend();

    container = tk::Widget::create(popup, "ttk::frame");
    container.grid({"-row", 0, "-column", 0, "-sticky", "news"});
    container.columnconfigure(0, {"-weight", 1});
    container.rowconfigure(0, {"-weight", 1});
    cv = std::make_unique<plot::FigureCanvas>(*figure, container);
    cv->get_tk_widget().grid({"-column", 0, "-row", 0, "-sticky", "news"});
    cv->draw();
}

void GuiComparePopup::close() {
    // Before the first open() there is no figure to clear.
    if (figure) figure->clear();
    _close();
}
