#include "plot/Reduce.h"

#include <algorithm>
#include <cmath>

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
  const double lo_col = -1.0, hi_col = static_cast<double>(map.columns);
  for (size_t i = _consumed; i < n; ++i) {
    const double xi = x[i], yi = y[i];
    if (std::isnan(xi) || std::isnan(yi)) {
      close_run();
      if (!_done.empty() && _done.back() != kBreak) _done.push_back(kBreak);
      continue;
    }
    const long col = static_cast<long>(std::clamp(std::floor((xi - x0) * scale), lo_col, hi_col));
    if (_run.open && col == _run.column) {
      _run.last = i;
      if (yi < y[_run.lo]) _run.lo = i;
      if (yi > y[_run.hi]) _run.hi = i;
      continue;
    }
    close_run();
    _run = Run{col, i, i, i, i, true};
  }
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
