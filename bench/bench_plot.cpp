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
  const std::vector<double> t0 = c.line->x().to_vector(), y0 = c.line->y().to_vector();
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
  std::vector<double> t = c.line->x().to_vector(), y = c.line->y().to_vector();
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

// The growth checks alone, on a curve of 10 million points: 250 new samples
// handed over as the whole lists (set_data must verify the old points) or as
// the new ones (append). The curve is set back whenever it grew by a tenth.
void BM_GrowBy250(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    const size_t n = 10000000;
    std::vector<double> t(n), y(n, 1.0);
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) * 1e-3;
    plot::Line line(plot::Rgba{}, 1.0, plot::LS_SOLID, "");
    line.set_data(t, y);
    std::vector<double> xs(250), ys(250, 2.0);
    // Every vector's growth happens here, once: the loop measures the checks.
    t.reserve(n + n / 10 + xs.size());
    y.reserve(t.capacity());
    line.append(std::vector<double>{t.back() + 1e-3}, std::vector<double>{1.0});
    t.push_back(t.back() + 1e-3);
    y.push_back(1.0);
    for (auto _ : state) {
        if (t.size() > n + n / 10) {
            state.PauseTiming();
            t.resize(n);
            y.resize(n);
            line.set_data(t, y);
            state.ResumeTiming();
        }
        for (size_t k = 0; k < xs.size(); ++k) xs[k] = t.back() + static_cast<double>(k + 1) * 1e-3;
        t.insert(t.end(), xs.begin(), xs.end());
        y.insert(y.end(), ys.begin(), ys.end());
        if (whole)
            line.set_data(t, y);
        else
            line.append(xs, ys);
    }
    state.SetLabel(whole ? "set_data" : "append");
}

}  // namespace

BENCHMARK(BM_GrowBy250)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redraw)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterAppend)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterSetData)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAfterViewChange)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
