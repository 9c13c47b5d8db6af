/*
 * Holds the size, face colour and single axes of a figure, and shares one change counter with that
 * axes, so a change on either side moves revision().
 */
#include "plot/Figure.h"

#include <algorithm>

namespace plot {

// Sizes below 1 become 1, and a dpi that is not above zero becomes 100.
Figure::Figure(int width_px, int height_px, double dpi)
    : _revision(std::make_shared<std::uint64_t>(0)),
      _width(std::max(width_px, 1)),
      _height(std::max(height_px, 1)),
      _dpi(dpi > 0 ? dpi : 100),
      _face(to_color(current_style().figure_face)) {}

Figure::~Figure() {
    if (_axes) _axes->detach_from_figure();
}

// The old axes is cut off first, so a caller still holding it cannot raise this figure's counter.
std::shared_ptr<Axes> Figure::add_subplot() {
    if (_axes) _axes->detach_from_figure();
    _axes = std::make_shared<Axes>(_revision);
    ++*_revision;
    return _axes;
}

void Figure::clear() {
    if (_axes) _axes->detach_from_figure();
    _axes.reset();
    ++*_revision;
}

// Clamping comes before the comparison, so 0 x 0 on a 1 x 1 figure is no change.
void Figure::set_size_px(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    ++*_revision;
}

}  // namespace plot
