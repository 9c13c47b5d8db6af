#pragma once
// Text extents without fonts: every glyph 0.6 em wide, lines 1.2 em high.
#include "plot/Layout.h"

struct FakeMeasurer : plot::TextMeasurer {
  plot::TextExtent measure(std::string_view text, std::string_view, double px) const override {
    return {0.6 * px * static_cast<double>(text.size()), 1.2 * px, px};
  }
};
