#pragma once
// The curves of several finished tightenings on one set of axes, one line
// per tightening, each named in the legend by its result row's text. Every
// curve is converted into the window's one unit, which the y caption names.
//
//   // selected: (measure, row text) pairs in the order of the selected rows
//   if (selected.size() > 1) {
//       compare = std::make_unique<GuiComparePopup>(root_x, root_y, selected);   // replaces the last one
//       compare->set_unit(unit_code);   // the unit of the record the statistics header shows
//       compare->open();   // modal; returns at once
//   }
//
// The window shares the measures (they outlive a deletion of all reports)
// and draws them as they are when open() runs. Keep one object at a time:
// destroying it closes a window still open.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/Measure.h"
#include "plot/Plot.h"
#include "widgets/CustomPopup.h"

// Selected result rows: each row's measure and its text.
using MeasureRowPairs = std::vector<std::pair<std::shared_ptr<const Measure>, std::string>>;

class GuiComparePopup : public CustomPopup {
public:
    explicit GuiComparePopup(int x = 20, int y = 20, MeasureRowPairs measures = {});
    ~GuiComparePopup() override;

    // The unit every curve is shown in; takes effect at the next open().
    void set_unit(int unit);
    // Creates, fills and shows the window; does not wait for it to close.
    void open();
    // Clears the figure, then closes the window.
    void close();

    std::unique_ptr<plot::Figure> figure;
    std::shared_ptr<plot::Axes> ax;
    tk::Widget container;
    std::unique_ptr<plot::FigureCanvas> cv;

private:
    MeasureRowPairs _measures;
    int _unit = units::CNM;
};
