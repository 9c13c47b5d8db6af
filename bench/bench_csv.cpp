// Timeseries export of 1,000 tightenings of 2,000 samples each, through the
// function "Save all reports' timeseries" uses: text built whole, then written
// through the file helper. Target: under 2 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/TimeseriesCsv.h"
#include "records/Codes.h"

namespace {

// The tightenings are built before the timed loop, so only the export is measured. They differ in
// id alone; samples and row text are the same in each.
void BM_ExportTimeseries(benchmark::State& state) {
    constexpr int kTightenings = 1000;
    constexpr int kSamples = 2000;
    ComparableRows pairs;
    for (int k = 0; k < kTightenings; ++k) {
        auto m = std::make_shared<Measure>();
        m->set_id(k);
        // Torque is rounded to two decimals: i = 10 gives 16.2495 + 0.03, stored as 16.28 at
        // 0.0025 s.
        for (int i = 0; i < kSamples; ++i)
            m->append_sample(Sample{i + 1, std::round((1250.0 * std::sin(i * 0.0013) + i % 7 * 0.01) * 100) / 100,
                                    i * 0.00025});
        pairs.emplace_back(std::move(m),
                           "01      2026-12-17 10:15:02    12.50    12.62      cNm    PEAK   OK   ");
    }
    // The process id in the name keeps benchmarks running at the same time from writing to one
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("marvane_bench_timeseries_" + std::to_string(::getpid()) + ".csv"))
            .string();
    for (auto _ : state) export_timeseries(path, pairs);
    // The size is taken after the loop and before the removal. If the file cannot be opened, bytes
    // stays 0 and the MB counter shows 0.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    long bytes = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("1,000 tightenings x 2,000 samples");
}
// Three fixed iterations, each exporting to the same path.
BENCHMARK(BM_ExportTimeseries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
