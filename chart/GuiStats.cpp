/*
 * Shows a growing series of torques as a density histogram with a normal curve and four texts.
 * Values and statistics are only stored as they come in; update_stats() turns them into bars and
 * curve and redraws the canvas. The statistics are not computed from the values here, so the owner
 * must pass matching ones before it calls update_stats().
 */
#include "chart/GuiStats.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tk/Interp.h"

// ax is made from figure in the initializer list, which works because figure is declared before
// it.
GuiStats::GuiStats(const tk::Widget& root, int col, int row) : ax(figure.add_subplot()) {
    ax->set_title("GLOBAL STATS");
    ax->set_xlabel("TORQUE [cNm]");
    ax->set_ylabel("PROBABILITY DENSITY");
    line = ax->plot({}, {});
    // 100 edges from 0 to 100 give 99 bins, each about 1.01 cNm wide.
    bins = plot::linspace(0, 100, static_cast<std::size_t>(num_bins));
    _init_texts();
    container = tk::Widget::create(root, "ttk::frame");
    container.grid({"-row", row, "-column", col, "-sticky", "news"});
    container.columnconfigure(0, {"-weight", 1});
    container.rowconfigure(0, {"-weight", 1});
    cv = std::make_unique<plot::FigureCanvas>(figure, container);
    cv->get_tk_widget().grid({"-column", 0, "-row", 0, "-sticky", "news"});
    cv->draw();
}

GuiStats::~GuiStats() {
    cv.reset();
    if (!tk::Interp::exists()) return;
    try {
        container.destroy();
    } catch (const std::exception&) {
    }
}

// The texts stand right-aligned at heights 0.95, 0.90, 0.85 and 0.80 of the axes, so they keep
// their place when the y range changes.
void GuiStats::_init_texts() {
    strings = {"CM: 0.0", "CMK: 0.0", "AVG: 0.0", "STD: 0.0"};
    texts.clear();
    for (std::size_t i = 0; i < strings.size(); ++i)
        texts.push_back(ax->text(0.95, 0.95 - 0.05 * static_cast<double>(i), strings[i],
                                 {.color = "dimgray",
                                  .ha = plot::HA_RIGHT,
                                  .va = plot::VA_TOP,
                                  .family = "serif",
                                  .size = "medium",
                                  .coords = plot::COORDS_AXES}));
}

void GuiStats::set_value(double value) {
    data.push_back(value);
    ++curr_data_size;
}

void GuiStats::set_stats_values(PlainNumber cm, PlainNumber cmk, PlainNumber std_dev, PlainNumber avg) {
    _cm = cm.value;
    _cmk = cmk.value;
    _std = std_dev.value;
    _avg = avg.value;
    // The order here is that of texts, with AVG before STD, while the parameters take the
    // deviation first.
    strings = {"CM: " + cm.text(), "CMK: " + cmk.text(), "AVG: " + avg.text(), "STD: " + std_dev.text()};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->set_text(strings[i]);
}

void GuiStats::clean_data() {
    if (bar_container) bar_container->remove();
    bar_container.reset();
    data.clear();
    curr_data_size = 0;
    prev_data_size = 0;
    flag_create_firts_time = true;
}

void GuiStats::update_stats() {
    if (flag_create_firts_time) {
        if (curr_data_size > 0) {
            flag_create_firts_time = false;
            // The edges that come back replace bins, so later histograms have one density for each
            // of these bars.
            auto h = ax->hist(data, bins, true, {.face = "slategrey", .edge = "white", .edge_width = 1, .alpha = 0.5});
            n = std::move(h.n);
            bins = std::move(h.edges);
            bar_container = std::move(h.bars);
        }
    } else if (curr_data_size != prev_data_size && curr_data_size > 0) {
        // Only a changed count leads here. The first drawing leaves prev_data_size at 0, so the
        // call after it refreshes even without a new value.
        prev_data_size = curr_data_size;
        _refresh_heights();
    }
    cv->draw();
}

void GuiStats::_refresh_heights() {
    n = plot::histogram(data, bins, true);
    const double top = *std::max_element(n.begin(), n.end());
    // With no value between 0 and 100 every density is 0: the axis keeps its range.
    if (top > 0) ax->set_ylim(std::nullopt, top + top / 100.0 * 10);
    bar_container->set_heights(n);
    // A deviation of 0 would divide by zero; the curve then keeps its former points.
    if (_std != 0) {
        std::vector<double> y;
        y.reserve(bins.size());
        // The height of the curve at the mean: a deviation of 4 gives about 0.0997.
        const double k = 1 / (std::sqrt(2 * std::numbers::pi) * _std);
        for (double x : bins) y.push_back(k * std::exp(-0.5 * std::pow((x - _avg) / _std, 2)));
        line->set_data(bins, y);
    }
    line->set_color("#3474eb");
}
