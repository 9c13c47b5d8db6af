// The live chart's pass every 10 ms while connected, and the memory the
// measure store takes per sample. Run under a display: xvfb-run -a bench_chart
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "chart/Chart.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

namespace {

// Samples as the worker sends them: numbered from 1, one per millisecond.
std::vector<Sample> batch(std::size_t first, std::size_t count) {
    std::vector<Sample> out;
    out.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        const double t = static_cast<double>(i) * 1e-3;
        out.push_back({static_cast<std::int64_t>(i + 1), 150.0 * std::sin(t * 0.5) + 8.0 * std::sin(t * 700.0), t});
    }
    return out;
}

struct LiveChart {
    tk::Widget top = tk::Widget::create(tk::Widget::root(), "toplevel");
    std::unique_ptr<Chart> chart = std::make_unique<Chart>(top);
    int id = -1;
    std::size_t samples = 0;

    LiveChart() { tk::update(); }
    ~LiveChart() {
        chart.reset();
        top.destroy();
    }
    // A new tightening of n samples, drawn once.
    void restart(std::size_t n) {
        chart->keep_measures_history(true);
        chart->append_new_measure(++id);
        chart->set_target_interval_data(150.0, 10);
        chart->set_limit_interval_data(100.0, 200.0);
        chart->update_chart();  // clear cycle
        chart->save_samples(id, batch(0, n));
        chart->update_chart();  // the whole curve once
        samples = n;
    }
    void add(std::size_t n) {
        chart->save_samples(id, batch(samples, n));
        samples += n;
    }
};

void BM_PassWithoutNewSample(benchmark::State& state) {
    LiveChart live;
    live.restart(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) live.chart->update_chart();
}

// The samples message (10 samples) and the next pass, rendering included.
void BM_PassAppending10(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    LiveChart live;
    live.restart(n);
    int k = 0;
    for (auto _ : state) {
        live.add(10);
        live.chart->update_chart();
        if (++k % 50 == 0) {  // keep the measure near its size
            state.PauseTiming();
            live.restart(n);
            state.ResumeTiming();
        }
    }
}

std::size_t heap_in_use() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// 1,000 tightenings of 2,000 samples in batches of 10; with show true the
// live chart draws each tightening when it opens and when it is complete,
// so the figure has shown every curve once.
void store_cost(benchmark::State& state, bool show) {
    constexpr std::size_t kTightenings = 1000, kSamples = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        LiveChart live;
        MeasureStore plain;
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        MeasureStore& store = show ? static_cast<MeasureStore&>(*live.chart) : plain;
        for (int id = 0; id < static_cast<int>(kTightenings); ++id) {
            store.keep_measures_history(true);
            store.append_new_measure(id);
            if (show) live.chart->update_chart();
            for (std::size_t first = 0; first < kSamples; first += 10) store.save_samples(id, batch(first, 10));
            if (show) live.chart->update_chart();
        }
        state.PauseTiming();
        const double per_sample =
            static_cast<double>(heap_in_use() - before) / static_cast<double>(kTightenings * kSamples);
        state.counters["bytes_per_sample"] = per_sample;
        std::printf("store of %zu x %zu samples%s: %.2f bytes per sample\n", kTightenings, kSamples,
                    show ? " on the live chart" : "", per_sample);
        state.ResumeTiming();
    }
}

void BM_StoreCost(benchmark::State& state) { store_cost(state, false); }
void BM_StoreCostOnLiveChart(benchmark::State& state) { store_cost(state, true); }

}  // namespace

BENCHMARK(BM_PassWithoutNewSample)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassAppending10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCostOnLiveChart)->Iterations(1)->Unit(benchmark::kMillisecond);
