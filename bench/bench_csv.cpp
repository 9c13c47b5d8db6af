// Timeseries export of 1,000 tightenings of 2,000 samples each, text built and written
// through the file helper, as "Save all reports' timeseries" does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TimeseriesCsv.h"
#include "files/ReplaceFile.h"

namespace {

void BM_ExportTimeseries(benchmark::State& state) {
    constexpr int kTightenings = 1000;
    constexpr int kSamples = 2000;
    std::vector<double> t(kSamples), y(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        t[i] = i * 0.00025;
        y[i] = 1250.0 * std::sin(i * 0.0013) + i % 7 * 0.01;
    }
    const std::string path = "/tmp/marvane_bench_timeseries.csv";
    size_t bytes = 0;
    for (auto _ : state) {
        std::string csv;
        for (int k = 0; k < kTightenings; ++k)
            append_timeseries(csv, "01   17/12/2026 10:15:02   12.5   12.62   cNm   PEAK   OK", t, y);
        files::replace_file(path, csv);
        bytes = csv.size();
    }
    std::remove(path.c_str());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("1,000 tightenings x 2,000 samples");
}
BENCHMARK(BM_ExportTimeseries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
