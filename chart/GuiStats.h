#pragma once
// How a series of torques is spread: a density histogram over fixed bins from
// 0 to 100 cNm, a normal curve from the mean and deviation its owner gives,
// and the four statistics texts in the axes' top right corner.
//
//   GuiStats stats(tab, /*col*/ 0, /*row*/ 1);
//   for (double tq : torques) stats.set_value(tq);          // cNm, nothing drawn yet
//   stats.set_stats_values(1.5, 1.2, /*std*/ 4.1, /*avg*/ 50.2);
//   stats.update_stats();                                   // bars, curve, canvas
//   stats.clean_data();                                     // a new series
//
// The first update_stats with values creates the bars; later ones change
// their heights and, with a deviation other than 0, draw the curve.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "chart/PlainNumber.h"
#include "plot/Plot.h"
#include "tk/Widget.h"

class GuiStats {
public:
    GuiStats(const tk::Widget& root, int col, int row);
    ~GuiStats();
    GuiStats(const GuiStats&) = delete;
    GuiStats& operator=(const GuiStats&) = delete;

    void set_value(double value);
    // Shown as given: an integer as digits, a real number with its point.
    void set_stats_values(PlainNumber cm, PlainNumber cmk, PlainNumber std_dev, PlainNumber avg);
    // Drops the values and the bars; the curve and the statistics stay.
    void clean_data();
    void update_stats();

    plot::Figure figure;
    std::shared_ptr<plot::Axes> ax;
    bool flag_create_firts_time = true;  // the bars are still to be made
    std::shared_ptr<plot::Line> line;    // the normal density
    int num_bins = 100;                  // bin edges, so one bin fewer
    std::vector<double> bins;
    std::vector<double> data;
    std::size_t curr_data_size = 0;
    std::size_t prev_data_size = 0;  // values at the last refresh of the heights
    std::vector<double> n;           // density per bin
    std::shared_ptr<plot::BarContainer> bar_container;
    double _cm = 0.0, _cmk = 0.0, _avg = 0.0, _std = 0.0;
    std::vector<std::string> strings;
    std::vector<std::shared_ptr<plot::Text>> texts;  // CM, CMK, AVG, STD
    tk::Widget container;
    std::unique_ptr<plot::FigureCanvas> cv;

private:
    void _init_texts();
    void _refresh_heights();
};
