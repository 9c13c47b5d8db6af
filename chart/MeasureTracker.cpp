/*
 * Tracks one half-open range of result rows and a private record copy: start() sets both ends, the
 * updates move the end or refresh the copy, and the getters choose between copy and typed text.
 */
#include "chart/MeasureTracker.h"

MeasureTracker::MeasureTracker(std::optional<int> prgnum, bool tool_from_unit)
    : tool_model_from_unit(tool_from_unit), tool_serial_from_unit(tool_from_unit), _prgnum(prgnum) {}

// Resets the range only; the record copy and typed texts stay. After start(5) and two updates the
// boundaries are (5, 7).
void MeasureTracker::start(int f_m_idx) {
    _f_idx = f_m_idx;
    _l_idx = f_m_idx;
}

void MeasureTracker::update() { ++_l_idx; }

void MeasureTracker::update_with_data(const TableData& tbl_data) {
    ++_l_idx;
    _update_data(tbl_data);
}

void MeasureTracker::update_only_tbl_data(const TableData& tbl_data) { _update_data(tbl_data); }

void MeasureTracker::stop(const TableData* tbl_data) {
    if (tbl_data != nullptr) _update_data(*tbl_data);
}

std::string MeasureTracker::get_tool_model() const {
    if (tool_model_from_unit) return _data.get_datafield_text(_data.id_prg_descr);
    return tool_model_text;
}

std::string MeasureTracker::get_tool_serial() const {
    if (tool_serial_from_unit) return _data.get_datafield_text(_data.id_barcode_sn);
    return tool_serial_text;
}

void MeasureTracker::_update_data(const TableData& tbl_data) {
    for (const DataField& f : tbl_data.field_array)
        _data.set_datafield_value(f.field_id, tbl_data.get_datafield_value(f.field_id, true), true);
}
