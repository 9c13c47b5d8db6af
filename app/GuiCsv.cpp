// Timeseries CSV export: the curves of the last report, of every result, or of
// the rows picked in the results table.
//
// A curve goes with the result row that names its measure id. A tightening
// without a result (still running, or ended by the worker's watchdog) has no
// row and is left out, so no later curve is ever written under another
// tightening's row.
#include <exception>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "app/Gui.h"
#include "app/SaveFailure.h"
#include "app/TimeseriesCsv.h"
#include "tk/Interp.h"

namespace {

// Rows first .. end-1, each with its own measure; rows whose measure is gone
// are skipped.
ComparableRows pairs_of_rows(const MeasureStore& store, const std::vector<Table::IdRow>& rows, int first, int end) {
    if (first < 0 || end < first || static_cast<std::size_t>(end) > rows.size())
        throw std::runtime_error("report rows " + std::to_string(first) + ".." + std::to_string(end) +
                                 " lie outside the " + std::to_string(rows.size()) + " result rows");
    ComparableRows pairs;
    pairs.reserve(static_cast<std::size_t>(end - first));
    for (int r = first; r < end; ++r) {
        const auto& [id, text] = rows[static_cast<std::size_t>(r)];
        if (id < 0 || id > std::numeric_limits<int>::max()) continue;
        if (auto m = store.find_measure(static_cast<int>(id))) pairs.emplace_back(std::move(m), text);
    }
    return pairs;
}

FileDialogOptions csv_dialog(const std::string& parent) {
    FileDialogOptions o;
    o.title = "Save timeseries CSV";
    o.parent = parent;
    o.filetypes = {{"timeseries", ".csv"}};
    o.defaultextension = ".csv";
    o.confirmoverwrite = true;
    return o;
}

}  // namespace

void Gui::call_export_measure_csv(const ComparableRows& rows_to_export) {
    std::string path;
    try {
        ComparableRows last_report;
        if (rows_to_export.empty()) {
            const auto tracker = acq_chart_obj->get_tracker(0, true);
            if (!tracker) throw std::runtime_error("no report to export");
            const auto [first, end] = tracker->get_boundaries();
            last_report = pairs_of_rows(*acq_chart_obj, table_obj->_permanent_rows, first, end);
        }
        const ComparableRows& pairs = rows_to_export.empty() ? last_report : rows_to_export;
        path = _dialogs.ask_save_filename(csv_dialog(root.path()));
        if (path.empty()) return;
        export_timeseries(path, pairs);
        _dialogs.show_info("Save timeseries", "Timeseries successfully saved!", root.path());
    } catch (const std::exception& e) {
        _dialogs.show_error("Save timeseries", save_failure("Failed to save timeseries!", path, e), root.path());
        std::cout << tk::one_line(e.what()) << std::endl;
    }
}

void Gui::call_export_all_measure_csv() {
    // No pair at all falls back to the last report, as an empty selection does.
    const auto& rows = table_obj->_permanent_rows;
    call_export_measure_csv(pairs_of_rows(*acq_chart_obj, rows, 0, static_cast<int>(rows.size())));
}
