#pragma once
// Axis arithmetic that needs no pixels: widening empty ranges, "nice" tick
// positions and their labels.
#include <string>
#include <utility>
#include <vector>

namespace plot {

// A usable range from any pair: equal ends are widened by 5 % of their
// magnitude (or to -0.05..0.05 at zero), non-finite ends give 0..1.
// Order is kept, so an inverted axis stays inverted.
std::pair<double, double> nonsingular(double lo, double hi);

// Round positions (steps of 1, 2, 2.5 or 5 times a power of ten) inside
// [min(lo,hi), max(lo,hi)], at most max_ticks of them and at least two when
// the range allows. Ascending.
std::vector<double> nice_ticks(double lo, double hi, int max_ticks);

// Label of a tick: as many decimals as the step needs and no more; "-0" never shows.
std::string format_tick(double value, double step);

}  // namespace plot
