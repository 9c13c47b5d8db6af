#include "plot/Reduce.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

void ReducedPath::reset() {
  _done.clear();
  _run = Run{};
  _consumed = 0;
}

void ReducedPath::close_run() {
  if (!_run.open) return;
  size_t v[4] = {_run.first, std::min(_run.lo, _run.hi), std::max(_run.lo, _run.hi), _run.last};
  for (size_t i = 0; i < 4; ++i)
    if (_done.empty() || _done.back() != v[i]) _done.push_back(v[i]);
  _run.open = false;
}

void ReducedPath::feed(std::span<const double> x, std::span<const double> y, const ColumnMap& map) {
  if (!(map == _map)) {
    reset();
    _map = map;
  }
  const size_t n = std::min(x.size(), y.size());
  if (n < _consumed) reset();
  const double x0 = map.x0, scale = map.scale;
  const double last_col = static_cast<double>(map.columns);
  const double inf = std::numeric_limits<double>::infinity();
  // The run's state lives in locals here: this loop is the whole cost of a
  // million-point redraw after the view changed.
  Run run = _run;
  double ylo = run.open ? y[run.lo] : 0, yhi = run.open ? y[run.hi] : 0;
  for (size_t i = _consumed; i < n; ++i) {
    const double xi = x[i], yi = y[i];
    const double v = (xi - x0) * scale;
    if (run.open && v >= run.v_lo && v < run.v_hi && yi == yi) {
      run.last = i;
      if (yi < ylo) ylo = yi, run.lo = i;
      if (yi > yhi) yhi = yi, run.hi = i;
      continue;
    }
    _run = run;
    close_run();
    if (std::isnan(xi) || std::isnan(yi)) {
      if (!_done.empty() && _done.back() != kBreak) _done.push_back(kBreak);
      run.open = false;
      continue;
    }
    const double f = std::clamp(std::floor(v), -1.0, last_col);
    run = Run{static_cast<long>(f), i, i, i, i, f < 0 ? -inf : f, f >= last_col ? inf : f + 1, true};
    ylo = yhi = yi;
  }
  _run = run;
  _consumed = n;
}

std::vector<size_t> ReducedPath::vertices() const {
  std::vector<size_t> out = _done;
  if (_run.open) {
    size_t v[4] = {_run.first, std::min(_run.lo, _run.hi), std::max(_run.lo, _run.hi), _run.last};
    for (size_t i = 0; i < 4; ++i)
      if (out.empty() || out.back() != v[i]) out.push_back(v[i]);
  }
  return out;
}

}  // namespace plot
