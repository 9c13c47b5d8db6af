#pragma once
// One plotting area: artists, captions, limits, legend. See plot/Plot.h for a tour.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plot/Artists.h"
#include "plot/Style.h"

namespace plot {

struct Limits {
    double lo = 0, hi = 1;
    bool operator==(const Limits&) const = default;
};

struct HistResult {
    std::vector<double> n;      // per bin: count, or density when asked
    std::vector<double> edges;  // as given
    std::shared_ptr<BarContainer> bars;
};

// Counts per bin over explicit edges: each bin holds its left edge, the last
// also its right one; values outside are not counted. With `density` each count
// is divided by the number counted and the bin width (bars of total area 1;
// all zero when nothing was counted).
std::vector<double> histogram(std::span<const double> data, std::span<const double> edges, bool density);
std::vector<double> linspace(double a, double b, size_t n);

class Axes {
public:
    explicit Axes(std::shared_ptr<std::uint64_t> revision = nullptr);
    ~Axes();
    Axes(const Axes&) = delete;
    Axes& operator=(const Axes&) = delete;

    std::shared_ptr<Line> plot(std::vector<double> x, std::vector<double> y, LineProps p = {});
    // The same from points held elsewhere (a stored curve): copied once, straight into the line.
    std::shared_ptr<Line> plot_from(std::span<const double> x, std::span<const double> y, LineProps p = {});
    std::shared_ptr<HLine> axhline(double y, LineProps p = {});
    std::shared_ptr<Text> text(double x, double y, std::string s, TextProps p = {});
    HistResult hist(std::span<const double> data, std::span<const double> edges, bool density, BarProps p = {});

    void set_title(std::string s);
    void set_xlabel(std::string s);
    void set_ylabel(std::string s);
    const std::string& title() const { return _title; }
    const std::string& xlabel() const { return _xlabel; }
    const std::string& ylabel() const { return _ylabel; }

    // Legend of the labelled lines, in the corner that covers the fewest points.
    void legend(bool on = true);
    bool has_legend() const { return _legend; }

    // Either end alone keeps the other; any call turns autoscale off for that
    // axis until autoscale() or clear(). Non-finite ends: std::invalid_argument.
    void set_xlim(std::optional<double> lo, std::optional<double> hi);
    void set_ylim(std::optional<double> lo, std::optional<double> hi);
    Limits get_xlim() const;
    Limits get_ylim() const;
    // On: limits follow the data with the style's margin (bars keep y = 0 as edge).
    void autoscale(bool on = true);
    bool autoscale_x() const { return _auto_x; }
    bool autoscale_y() const { return _auto_y; }

    // Removes every artist, captions and legend; limits 0..1 with autoscale on.
    void clear();
    std::uint64_t clear_count() const { return _clear_count; }

    const std::vector<std::shared_ptr<Line>>& lines() const { return _lines; }
    const std::vector<std::shared_ptr<HLine>>& hlines() const { return _hlines; }
    const std::vector<std::shared_ptr<Text>>& texts() const { return _texts; }
    const std::vector<std::shared_ptr<BarContainer>>& bars() const { return _bars; }
    const PlotStyle& style() const { return _style; }

    void touch();               // something drawn changed
    // Counts touch() calls: every change but a line's growth. A renderer that
    // saw the same count last frame knows only lines can have grown since.
    std::uint64_t changes() const { return _changes; }
    void detach_from_figure();  // changes no longer reach the figure

private:
    friend class Artist;
    void drop(Artist* a);
    void touch_growth();
    template <class T>
    std::shared_ptr<T> adopt(std::shared_ptr<T> a, std::vector<std::shared_ptr<T>>& list);
    Limits auto_limits(bool for_x) const;
    void set_lim(bool for_x, std::optional<double> lo, std::optional<double> hi);

    std::shared_ptr<std::uint64_t> _revision;
    PlotStyle _style;
    size_t _cycle = 0;
    std::vector<std::shared_ptr<Line>> _lines;
    std::vector<std::shared_ptr<HLine>> _hlines;
    std::vector<std::shared_ptr<Text>> _texts;
    std::vector<std::shared_ptr<BarContainer>> _bars;
    std::string _title, _xlabel, _ylabel;
    bool _legend = false;
    Limits _xlim, _ylim;
    bool _auto_x = true, _auto_y = true;
    std::uint64_t _clear_count = 0;
    std::uint64_t _next_order = 0;
    std::uint64_t _changes = 0;
};

}  // namespace plot
