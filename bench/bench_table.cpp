// Picking a report of 10,000 results in the selector: the list is refilled
// and drawn. Target: under 100 ms. Run under xvfb-run (Tk needs a display).
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "records/TableData.h"
#include "table/Table.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

namespace {

TableData result(std::int64_t n, std::int64_t mode, bool ok) {
    TableData d;
    d.set_datafield_value(d.id_ok, n);
    d.set_datafield_value(d.id_target, std::int64_t{5'000'000});
    d.set_datafield_value(d.id_actual, std::int64_t{500'000 + n % 1000 * 37});
    d.set_datafield_value(d.id_unit, std::int64_t{1});
    d.set_datafield_value(d.id_mode, mode);
    d.set_datafield_value(d.id_result, ok);
    return d;
}

void BM_ShowReport(benchmark::State& state) {
    const auto rows = static_cast<std::int64_t>(state.range(0));
    std::unique_ptr<Table> table;
    table = std::make_unique<Table>(
        tk::Widget::root(), 0, 0,
        Table::Callbacks{.cboxpr_selected = [&]() -> std::optional<Table::SelectedReport> {
            return Table::SelectedReport{0, rows, result(rows, 0, true)};
        }});
    Measure m;
    for (std::int64_t i = 1; i <= rows; ++i) {
        m.set_id(static_cast<int>(i - 1));
        // Mostly OK, some NOK, a few track results.
        table->set_header(result(i, i % 50 == 0 ? 1 : 0, i % 12 != 0));
        table->track_last_measure(m);
        table->insert_row(i == 1);
    }
    tk::update();
    for (auto _ : state) {
        table->_refill_table();
        tk::update();  // the list is drawn too
    }
    state.counters["lines"] = static_cast<double>(table->_table.call({"size"}).to_int());
}
BENCHMARK(BM_ShowReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
