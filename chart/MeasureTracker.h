#pragma once
// One report, that is one program run: which result rows belong to it, the
// program, a copy of its latest result record and the tool or part it names.
// Usage with the store: chart/Measure.h.
#include <optional>
#include <string>
#include <utility>

#include "records/TableData.h"

class MeasureTracker {
public:
    explicit MeasureTracker(std::optional<int> prgnum = std::nullopt, bool tool_from_unit = false);

    // An empty range at result row f_m_idx.
    void start(int f_m_idx);
    // One more result row.
    void update();
    void update_with_data(const TableData& tbl_data);
    // New statistics for the same rows (a screw reset from the unit).
    void update_only_tbl_data(const TableData& tbl_data);
    // Closes the report; a record (not nullptr) replaces the copy.
    void stop(const TableData* tbl_data);

    // (first row, end row), end excluded.
    std::pair<int, int> get_boundaries() const { return {_f_idx, _l_idx}; }
    // The report's own copy, not a copy of it.
    TableData& get_data() { return _data; }
    const TableData& get_data() const { return _data; }
    std::optional<int> get_prgnum() const { return _prgnum; }
    // The unit's program description or SN barcode when taken from the unit,
    // else the typed text.
    std::string get_tool_model() const;
    std::string get_tool_serial() const;

    // Read and written directly by the main window and the results table.
    int _f_idx = 0;
    int _l_idx = 0;
    bool tool_model_from_unit = false;
    bool tool_serial_from_unit = false;
    std::string tool_model_text;
    std::string tool_serial_text;
    // Id of the measure of the report's first result (no value before it):
    // where the report's curves begin, whatever tightenings ended without a row.
    std::optional<int> first_measure_id;

private:
    // Field by field, each read divided by its multiplier and stored
    // multiplied again: the copy holds reals.
    void _update_data(const TableData& tbl_data);

    TableData _data;
    std::optional<int> _prgnum;
};
