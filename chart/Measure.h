#pragma once
// What the program keeps of the tightenings it followed, readable without Tk.
//
//   MeasureStore store;                        // or the live Chart, which is one
//   store.set_measure_unit(Units_e::NM);       // at every acquisition start ...
//   store.keep_measures_history(true);         // ... torque-target mode
//   store.append_new_measure(7);               // the acquisition's measure id
//   store.save_samples(7, samples);            // std::vector<Sample>, torque in cNm
//
//   std::shared_ptr<Measure> m = store.find_measure(7);   // nullptr: no such measure
//   m->id(); m->unit();                        // 7, the unit it was recorded in
//   m->t_list(); m->y_list(); m->x_list();     // seconds, torque in m->unit(), sample numbers
//   m->get_max_yval(); m->get_max_idx();       // the peak and its position
//   line->share_data(m->shared_points());      // a chart draws the curve itself, no copy
//   m->y_lower_lim; m->y_upper_lim; m->y_target; m->y_tol;   // cNm, tolerance in %
//
//   store.start_new_tracker(prg, /*tool_from_unit*/ true, rows.size());  // a report of its own rows
//   store.update_curr_tracker_with_data(table_data, measure_id);        // one more result row
//   auto tr = store.get_tracker(k);            // nullptr outside the list; or store.m_trackers[k]
//   auto [first, end] = tr->get_boundaries();  // result rows first .. end-1
//   tr->get_data();                            // the report's latest result record (reals)
//   tr->get_prgnum(); tr->get_tool_model(); tr->get_tool_serial();
//
//   // A result row keeps its measure's id; the row's curve is found by that id,
//   // never by the row's position (a tightening without result has no row):
//   for (int r = first; r < end; ++r)
//       if (auto m = store.find_measure(rows[r].measure_id)) export_curve(*m);
//
// A shared_ptr taken from the store stays valid after the store dropped the
// measure or the tracker. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/GrowingArray.h"
#include "plot/Points.h"
#include "records/Codes.h"
#include "records/Units.h"

// One tightening's curve: samples in arrival order and the peak.
class Measure {
public:
    Measure() = default;

    // Appends time, number and torque; keeps the peak without scanning.
    void append_sample(const Sample& sample_tuple);
    int get_max_idx() const;
    // Number and time of the peak sample; 0 (and one line) while there is none.
    std::int64_t get_max_xval() const;
    double get_max_yval() const;
    double get_max_tval() const;
    // Overwrites the sample at idx and finds the peak again. False (and one
    // line) outside the lists.
    bool substitute_sample(const Sample& sample_tuple, int idx);
    // Removes the sample at idx, the last one without idx. False on an empty
    // measure and when the only sample went; true otherwise, also for an idx
    // outside the lists (then nothing is removed).
    bool remove_sample(std::optional<int> idx = std::nullopt);
    void set_id(int id) { _id = id; }
    // Empties the lists; id, count, peak and bands back to 0.
    void clear();
    // Gives back what the lists reserved for growth, once no more samples come.
    void shrink_to_fit();

    int id() const { return _id; }
    // Read like vectors (size, [], back, span); growth never copies them.
    const plot::GrowingArray<std::int32_t>& x_list() const { return _x_list; }
    const plot::GrowingArray<double>& y_list() const { return _own.points->y(); }
    const plot::GrowingArray<double>& t_list() const { return _own.points->x(); }
    // Times and torques as a line draws them (line->share_data): no copy, and
    // every later change of the measure is what the line shows (line->sync()).
    std::shared_ptr<const plot::Points> shared_points() const { return _own.points; }
    int sample_cnt() const { return static_cast<int>(_own.points->size()); }
    double max() const { return _max; }
    // The latest time of the curve (the first of equal ones as std::max_element
    // finds it), kept while appending; 0 on an empty measure.
    double t_max() const;
    int max_idx() const { return _max_idx; }
    // Grows with every change other than an append (substitution, removal,
    // clear): a drawing that only appended new samples knows when to start over.
    std::uint64_t edits() const { return _edits; }

    // The program's bands in cNm (tolerance in percent), as the acquisition
    // start announced them; no value in free-run mode.
    std::optional<double> y_upper_lim = 0.0;
    std::optional<double> y_lower_lim = 0.0;
    std::optional<double> y_target = 0.0;
    std::optional<double> y_tol = 0.0;
    // The unit the torques were stored in.
    Units_e unit = Units_e::CNM;

private:
    void find_peak();

    int _id = 0;
    plot::GrowingArray<std::int32_t> _x_list;
    // Shared with the lines that draw them; a copy of the measure (moved ones
    // too: never left without points) gets points of its own.
    struct OwnPoints {
        std::shared_ptr<plot::Points> points = std::make_shared<plot::Points>();
        OwnPoints() = default;
        OwnPoints(const OwnPoints& other) : points(std::make_shared<plot::Points>(*other.points)) {}
        OwnPoints& operator=(const OwnPoints& other) {
            if (this != &other) points = std::make_shared<plot::Points>(*other.points);
            return *this;
        }
    };
    OwnPoints _own;
    plot::Points& points() { return *_own.points; }
    const plot::Points& points() const { return *_own.points; }
    double _max = 0.0;
    int _max_idx = 0;
    mutable double _t_max = 0.0;
    mutable bool _t_max_known = true;  // false after a change other than an append
    std::uint64_t _edits = 0;
};
