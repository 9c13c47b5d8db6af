#pragma once
// The measures of the torque-target tightenings since start-up (or since all
// reports were deleted), the single free-run measure, and the report trackers.
// The live Chart is one; code without a window (results, Excel, CSV) takes it
// as a const MeasureStore&. Usage: chart/Measure.h.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chart/Measure.h"
#include "chart/MeasureTracker.h"

class MeasureStore {
public:
    MeasureStore();
    virtual ~MeasureStore() = default;
    MeasureStore(const MeasureStore&) = delete;
    MeasureStore& operator=(const MeasureStore&) = delete;

    // --- measures -------------------------------------------------------
    // true: torque-target mode (one measure per tightening, kept);
    // false: free-run mode (one measure, emptied at every start).
    void keep_measures_history(bool keep);
    // Opens the measure of a new acquisition (the id is ignored in free-run
    // mode). A repeated announcement of the current id opens none; a negative
    // id opens none. Ends the hidden state in every case.
    void append_new_measure(int id);
    // Stores a batch (torques in cNm) in the measure of that id, converted to
    // the measure's unit; in free-run mode in the single measure. A batch for
    // an id without a measure is dropped with one line.
    void save_samples(int id, std::span<const Sample> sample_tuples);
    // The measure of that id; nullptr when there is none.
    std::shared_ptr<Measure> find_measure(int id) const;
    // The measure with the highest id; nullptr when there is none.
    std::shared_ptr<Measure> get_last_measure() const;
    // The measure that receives samples and bands: the current id's in
    // torque-target mode, the single one in free-run mode; nullptr when none.
    std::shared_ptr<Measure> current_measure() const;
    // Ordered by id, ascending.
    const std::vector<std::shared_ptr<Measure>>& measures() const { return _measures; }
    const Measure& only_one_measure() const { return *_only_one_measure; }

    // Drops the measure with the highest id (torque-target mode).
    bool remove_last_measure();
    // Drops the measure of that id (torque-target mode); false when none.
    bool remove_measure(int id);
    // Drops the last report's tracker and its measures: every measure from
    // the one of its first result on, when known; else as many measures as
    // it holds results.
    bool remove_last_measure_group();
    // The view stays empty until the next acquisition starts.
    void hide_until_new_measure();
    // The unit of the following measures and the torque caption. An unknown
    // code is taken as cNm (one line).
    void set_measure_unit(int unit);
    // Forgets all measures and reports (a chart also empties its view).
    virtual void clean();
    // Forgets all measures.
    void clean_samples();

    int get_curr_measure_id() const { return curr_measure_id; }
    Units_e get_unit() const { return _unit; }
    const std::string& get_y_label_string() const { return _y_label_string; }
    bool is_hidden_until_new_measure() const { return _hidden_until_new_measure; }
    bool is_free_run() const { return _no_history_measures; }
    bool is_flag_to_clear() const { return flag_to_clear; }

    // --- reports --------------------------------------------------------
    // One per report, in opening order; the last one is the current report.
    std::vector<std::shared_ptr<MeasureTracker>> m_trackers;

    // Opens a report whose range starts at result row first_row, the number
    // of result rows at that moment, so that it covers exactly its own rows.
    void start_new_tracker(std::optional<int> prgnum, bool tool_from_unit, int first_row);
    void update_curr_tracker();
    // One more result row for the current report, with its record; the
    // measure id of that result tells where the report's curves begin.
    void update_curr_tracker_with_data(const TableData& table_data, std::optional<int> measure_id = std::nullopt);
    // nullptr leaves the current report as it is.
    void stop_curr_tracker(const TableData* table_data);
    // The last tracker with last, else the one at idx; nullptr outside.
    std::shared_ptr<MeasureTracker> get_tracker(int idx = 0, bool last = false) const;
    bool _remove_last_tracker();
    bool _decrement_last_tracker_l_idx();
    // (first, end) of tracker k; (no value, no value) outside the list.
    std::pair<std::optional<int>, std::optional<int>> get_tracker_boundaries(int tracker_idx) const;
    // Tracker k's record (kept alive by the pointer); nullptr outside.
    std::shared_ptr<TableData> get_tracker_data(int tracker_idx) const;

protected:
    std::shared_ptr<Measure> only_one_measure_ptr() const { return _only_one_measure; }
    // Lower the flag once the view has been started afresh.
    void clear_done() { flag_to_clear = false; }
    // Raised on every new acquisition, removal or hide: the view starts afresh.
    bool flag_to_clear = false;

private:
    std::vector<std::shared_ptr<Measure>>::const_iterator position_of(int id) const;
    void drop_measure_at(std::vector<std::shared_ptr<Measure>>::const_iterator it);

    std::vector<std::shared_ptr<Measure>> _measures;
    std::shared_ptr<Measure> _only_one_measure;
    int curr_measure_id = -1;
    bool _no_history_measures = false;
    Units_e _unit = Units_e::CNM;
    std::string _y_label_string;
    bool _hidden_until_new_measure = false;
};
