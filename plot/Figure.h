#pragma once
// A figure: a pixel size, a face colour and at most one axes filling it.
#include <cstdint>
#include <memory>

#include "plot/Axes.h"

namespace plot {

class Figure {
public:
    // 640 x 480 pixels at 100 dots per inch unless the widget says otherwise.
    explicit Figure(int width_px = 640, int height_px = 480, double dpi = 100);
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    // The one axes (a 1 by 1 grid); a second call replaces the first.
    std::shared_ptr<Axes> add_subplot();
    std::shared_ptr<Axes> axes() const { return _axes; }
    // Removes the axes; whoever still holds them can no longer change the picture.
    void clear();

    void set_size_px(int width, int height);  // at least 1 x 1
    int width() const { return _width; }
    int height() const { return _height; }
    double dpi() const { return _dpi; }
    Rgba face() const { return _face; }

    // Grows with every change that shows; a redraw is due when it moved.
    std::uint64_t revision() const { return *_revision; }

private:
    std::shared_ptr<std::uint64_t> _revision;
    std::shared_ptr<Axes> _axes;
    int _width, _height;
    double _dpi;
    Rgba _face;
};

}  // namespace plot
