// One redraw of a 900 x 500 live chart (curve, limit and target lines, their
// labels, fixed limits) for curves of 1,000 / 100,000 / 1,000,000 points.
#include <benchmark/benchmark.h>

#include "bench/PlotChart.h"
#include "plot/Renderer.h"

namespace {

using Chart = bench::PlotChart;

// A redraw with the curve unchanged (a label moved).
void BM_Redraw(benchmark::State& state) {
  Chart c(static_cast<size_t>(state.range(0)));
  plot::Renderer r;
  r.render_image(*c.fig);
  const auto& label = c.ax->texts().front();
  bool moved = false;
  for (auto _ : state) {
    label->set_x(c.t_end * (moved ? 1.25 : 1.2));
    moved = !moved;
    benchmark::DoNotOptimize(r.render_image(*c.fig));
  }
}

// The live chart's pass: a batch of 10 samples arrives, then the redraw.
// The curve is set back to N points whenever it grew by a tenth (not timed).
void BM_RedrawAfterAppend(benchmark::State& state) {
  Chart c(static_cast<size_t>(state.range(0)));
  plot::Renderer r;
  const std::vector<double> t0 = c.line->x(), y0 = c.line->y();
  double xs[10], ys[10];
  for (int k = 0; k < 10; ++k) {
    xs[k] = c.t_end + (k + 1) * 1e-3;
    ys[k] = 120 + k;
  }
  const size_t n = t0.size();
  c.line->append(xs, ys);  // the vectors' growth happens here, once
  r.render_image(*c.fig);
  for (auto _ : state) {
    if (c.line->x().size() > n + n / 10) {
      state.PauseTiming();
      c.line->set_data(t0, y0);
      r.render_image(*c.fig);
      state.ResumeTiming();
    }
    c.line->append(xs, ys);
    benchmark::DoNotOptimize(r.render_image(*c.fig));
  }
}

// The same pass written as the live chart writes it: the whole sample lists
// handed over again, ten samples longer than last time.
void BM_RedrawAfterSetData(benchmark::State& state) {
  Chart c(static_cast<size_t>(state.range(0)));
  plot::Renderer r;
  std::vector<double> t = c.line->x(), y = c.line->y();
  const size_t n = t.size();
  r.render_image(*c.fig);
  for (auto _ : state) {
    if (t.size() > n + n / 10) {
      state.PauseTiming();
      t.resize(n);
      y.resize(n);
      c.line->set_data(t, y);
      r.render_image(*c.fig);
      state.ResumeTiming();
    }
    for (int k = 0; k < 10; ++k) {
      t.push_back(t.back() + 1e-3);
      y.push_back(120 + k);
    }
    c.line->set_data(t, y);
    benchmark::DoNotOptimize(r.render_image(*c.fig));
  }
}

// Zoom, pan or the axis growing: every point is reduced again.
void BM_RedrawAfterViewChange(benchmark::State& state) {
  Chart c(static_cast<size_t>(state.range(0)));
  plot::Renderer r;
  r.render_image(*c.fig);
  bool wide = false;
  for (auto _ : state) {
    c.ax->set_xlim(0, c.t_end * (wide ? 1.25 : 1.2));
    wide = !wide;
    benchmark::DoNotOptimize(r.render_image(*c.fig));
  }
}

}  // namespace

BENCHMARK(BM_Redraw)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterAppend)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterSetData)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterViewChange)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
