// One report of 1,000 results saved as an Excel workbook, rows built by the
// results table's own builder: the whole export, from the trackers to the
// renamed file. The target is under a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/MeasureTracker.h"
#include "records/Clock.h"
#include "records/SettingsData.h"
#include "records/TableData.h"
#include "records/Units.h"
#include "table/ReportManager.h"
#include "table/ResultRow.h"

namespace {

constexpr int RESULTS = 1000;

// Rows and tracker are filled once, outside the timed loop, and each iteration exports the same
// data to the same path.
void BM_ExportReportOf1000Results(benchmark::State& state) {
    const FakeClock clock;
    auto tracker = std::make_shared<MeasureTracker>(7);
    tracker->start(0);
    std::vector<ReportRow> rows;
    // The same record feeds the row text and the tracker, so both describe one result. Actual
    // values cycle from 140 to 159 (i = 25 gives 145), and each i divisible by 7 gets a false
    // result, 143 of the 1000. Rows are keyed from 0 but numbered from 1.
    for (int i = 0; i < RESULTS; ++i) {
        TableData d;
        d.set_datafield_value(d.id_unit, std::int64_t{units::NM});
        d.set_datafield_value(d.id_target, 150.0, true);
        d.set_datafield_value(d.id_actual, 140.0 + i % 20, true);
        d.set_datafield_value(d.id_avg, 150.0, true);
        d.set_datafield_value(d.id_result, i % 7 != 0);
        rows.emplace_back(i, build_result_row(d, i + 1, clock).text);
        tracker->update_with_data(d);
    }
    const std::vector<std::shared_ptr<MeasureTracker>> trackers = {tracker};
    const SettingsData sets;
    ReportManager writer(clock);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("marvane-bench-excel-" + std::to_string(::getpid()));
    // The directory must exist before the first export; having its own, named by process id, lets
    // remove_all clear whatever the export leaves there.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "report.xlsx").string();

    for (auto _ : state) {
        benchmark::DoNotOptimize(writer.export_single_report(path, 0, trackers, sets, rows));
    }
    state.counters["results"] = RESULTS;
    // Read before the directory goes. file_size throws if the workbook does not exist, so a
    // missing file stops the run here.
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::filesystem::remove_all(dir);
}
// Wall-clock time also counts waiting on the disk, which CPU time would leave out.
BENCHMARK(BM_ExportReportOf1000Results)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
