/*
 * Keeps the measures sorted by id, and beside them a single measure for free-run mode and the list
 * of report trackers. A new acquisition sets the unit, opens a measure with append_new_measure()
 * and then fills it through save_samples(), which finds its target by id. Result rows go to the
 * last tracker, whose first measure id later tells which curves fall with the report. Changes that
 * make the drawn view stale raise flag_to_clear, which a derived class lowers through
 * clear_done().
 */
#include "chart/MeasureStore.h"

#include <algorithm>
#include <iostream>

#include "records/Units.h"

namespace {

using MeasureIt = std::vector<std::shared_ptr<Measure>>::const_iterator;

bool lower_id(const std::shared_ptr<Measure>& m, int id) { return m->id() < id; }

}  // namespace

// The single measure exists from the start and is emptied in place, never replaced, so
// only_one_measure() can dereference it unchecked.
MeasureStore::MeasureStore() : _only_one_measure(std::make_shared<Measure>()) {}

// ------------------------------------------------------------------ measures

void MeasureStore::keep_measures_history(bool keep) { _no_history_measures = !keep; }

void MeasureStore::append_new_measure(int id) {
    _hidden_until_new_measure = false;
    if (_no_history_measures) {
        _only_one_measure->clear();
        _only_one_measure->unit = _unit;
        flag_to_clear = true;
        return;
    }
    // The current id announced twice must not throw away the samples it already has.
    if (id < 0 || id == curr_measure_id) return;
    // The curve that was current gets no more samples: give back its slack.
    if (auto previous = current_measure()) previous->shrink_to_fit();
    auto fresh = std::make_shared<Measure>();
    fresh->set_id(id);
    // The unit is fixed per measure at its opening; a later set_measure_unit() leaves stored
    // curves as they are.
    fresh->unit = _unit;
    const auto it = position_of(id);
    if (it != _measures.end() && (*it)->id() == id) {
        // An id the unit gives out again after a reset whose measure was not
        // withdrawn: the new tightening must not extend the old curve.
        std::cout << "append_new_measure: measure " << id << " replaced" << std::endl;
        // Only the pointer in the list changes: whoever still holds the old measure keeps its
        // curve intact.
        _measures[static_cast<std::size_t>(it - _measures.begin())] = std::move(fresh);
    } else {
        _measures.insert(it, std::move(fresh));
    }
    curr_measure_id = id;
    flag_to_clear = true;
}

void MeasureStore::save_samples(int id, std::span<const Sample> sample_tuples) {
    // The id need not be the current one, so a late batch still reaches the earlier measure it
    // belongs to.
    std::shared_ptr<Measure> target = _no_history_measures ? _only_one_measure : find_measure(id);
    if (!target) {
        std::cout << "len measures " << _measures.size() << "  id " << id << std::endl;
        return;
    }
    const Units_e unit = target->unit;
    // Every digit the unit sent survives the conversion; texts round later.
    const int decimals = exact_decimals(unit, SAMPLE_CNM_DECIMALS);
    for (const Sample& s : sample_tuples) {
        // Torques arrive in cNm, so a cNm measure takes them without any rounding.
        if (unit == Units_e::CNM) {
            target->append_sample(s);
        } else {
            target->append_sample(
                Sample{s.number, convert_from_to(Units_e::CNM, unit, s.torque, 1, decimals), s.seconds});
        }
    }
}

// Returns the place of the id or, when it is absent, the place where it would be inserted. With
// ids 0 and 2 stored, both 1 and 2 give position 1, so callers must compare the id found there
// before they use it.
MeasureIt MeasureStore::position_of(int id) const {
    // Ids usually equal positions: look there first.
    if (id >= 0 && static_cast<std::size_t>(id) < _measures.size() &&
        _measures[static_cast<std::size_t>(id)]->id() == id)
        return _measures.begin() + id;
    return std::lower_bound(_measures.begin(), _measures.end(), id, lower_id);
}

std::shared_ptr<Measure> MeasureStore::find_measure(int id) const {
    const auto it = position_of(id);
    if (it == _measures.end() || (*it)->id() != id) return nullptr;
    return *it;
}

std::shared_ptr<Measure> MeasureStore::get_last_measure() const {
    return _measures.empty() ? nullptr : _measures.back();
}

std::shared_ptr<Measure> MeasureStore::current_measure() const {
    if (_no_history_measures) return _only_one_measure;
    return find_measure(curr_measure_id);
}

void MeasureStore::drop_measure_at(MeasureIt it) {
    _measures.erase(it);
    flag_to_clear = true;
}

bool MeasureStore::remove_last_measure() {
    if (_no_history_measures || _measures.empty()) return false;
    drop_measure_at(_measures.end() - 1);
    // Lowered so that the unit can announce the removed id again: with 7 current and dropped, 6 is
    // current, and a new 7 is not taken for a repetition.
    --curr_measure_id;
    return true;
}

bool MeasureStore::remove_measure(int id) {
    if (_no_history_measures) return false;
    const auto it = position_of(id);
    if (it == _measures.end() || (*it)->id() != id) return false;
    drop_measure_at(it);
    if (curr_measure_id == id) --curr_measure_id;
    return true;
}

// The tracker goes last, because its range and first id decide which measures to drop.
bool MeasureStore::remove_last_measure_group() {
    if (_no_history_measures || m_trackers.empty()) return false;
    const MeasureTracker& last = *m_trackers.back();
    if (last.first_measure_id) {
        // Every curve from the report's first result on, those of
        // tightenings that never got a row included.
        const auto from = std::lower_bound(_measures.begin(), _measures.end(), *last.first_measure_id, lower_id);
        _measures.erase(from, _measures.end());
        // With measures 3 to 7 and a first id of 5, the measures 3 and 4 stay and 4 becomes
        // current.
        curr_measure_id = *last.first_measure_id - 1;
    } else {
        // One step per result row: a range from 4 to 6 drops two measures from the end. The
        // current id falls with each step, even when the list is already empty.
        for (int k = last._l_idx - 1; k >= last._f_idx; --k) {
            --curr_measure_id;
            if (!_measures.empty()) _measures.pop_back();
        }
    }
    m_trackers.pop_back();
    flag_to_clear = true;
    return true;
}

void MeasureStore::hide_until_new_measure() {
    _hidden_until_new_measure = true;
    flag_to_clear = true;
}

void MeasureStore::set_measure_unit(int unit) {
    std::optional<std::string> text = get_unit_as_str(unit);
    if (!text) {
        std::cout << "set_measure_unit: unit " << unit << " unknown, cNm taken" << std::endl;
        unit = Units_e::CNM;
        text = get_unit_as_str(unit);
    }
    // The cast comes after the check, so _unit only ever holds a code that has a text.
    _unit = static_cast<Units_e>(unit);
    _y_label_string = "TORQUE [" + *text + " ]";
}

void MeasureStore::clean() {
    _measures = {};
    m_trackers = {};
    // With -1 no measure is current, so the next acquisition may start again at id 0.
    curr_measure_id = -1;
    _hidden_until_new_measure = false;
}

// The reports and the current id stay; in torque-target mode current_measure() gives nullptr until
// another id is opened.
void MeasureStore::clean_samples() { _measures = {}; }

// ------------------------------------------------------------------ reports

void MeasureStore::start_new_tracker(std::optional<int> prgnum, bool tool_from_unit, int first_row) {
    auto tracker = std::make_shared<MeasureTracker>(prgnum, tool_from_unit);
    tracker->start(first_row);
    m_trackers.push_back(std::move(tracker));
}

void MeasureStore::update_curr_tracker() {
    if (!m_trackers.empty()) m_trackers.back()->update();
}

void MeasureStore::update_curr_tracker_with_data(const TableData& table_data, std::optional<int> measure_id) {
    if (m_trackers.empty()) return;
    MeasureTracker& t = *m_trackers.back();
    t.update_with_data(table_data);
    // Only the first id given is kept; later results must not move the start of the report's
    // curves.
    if (measure_id && !t.first_measure_id) t.first_measure_id = measure_id;
}

void MeasureStore::stop_curr_tracker(const TableData* table_data) {
    if (!m_trackers.empty()) m_trackers.back()->stop(table_data);
}

// With last set, idx is ignored, even one outside the list.
std::shared_ptr<MeasureTracker> MeasureStore::get_tracker(int idx, bool last) const {
    if (m_trackers.empty()) return nullptr;
    if (last) return m_trackers.back();
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_trackers.size()) return nullptr;
    return m_trackers[static_cast<std::size_t>(idx)];
}

bool MeasureStore::_remove_last_tracker() {
    if (m_trackers.empty()) return false;
    m_trackers.pop_back();
    return true;
}

bool MeasureStore::_decrement_last_tracker_l_idx() {
    if (m_trackers.empty()) return false;
    MeasureTracker& t = *m_trackers.back();
    // The end never falls below the start, so an empty range stays empty, and the call still
    // returns true.
    if (t._l_idx > t._f_idx) --t._l_idx;
    return true;
}

std::pair<std::optional<int>, std::optional<int>> MeasureStore::get_tracker_boundaries(int tracker_idx) const {
    const auto t = get_tracker(tracker_idx);
    if (!t) return {std::nullopt, std::nullopt};
    const auto [first, end] = t->get_boundaries();
    return {first, end};
}

std::shared_ptr<TableData> MeasureStore::get_tracker_data(int tracker_idx) const {
    const auto t = get_tracker(tracker_idx);
    if (!t) return nullptr;
    // This pointer shares ownership of the tracker but points at the record inside it, so the
    // record stays valid after the tracker has left the list.
    return std::shared_ptr<TableData>(t, &t->get_data());
}
