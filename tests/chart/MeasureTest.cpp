// Measures and report trackers, without a window.
#include "chart/MeasureStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sample i gets x = i + 1 and time 0.1 * i, so the tests can derive the x and time of a peak from
// its index alone: index 1 means x 2 and time 0.1.
Measure with_torques(const std::vector<double>& torques) {
    Measure m;
    for (std::size_t i = 0; i < torques.size(); ++i)
        m.append_sample(Sample{static_cast<std::int64_t>(i + 1), torques[i], 0.1 * static_cast<double>(i)});
    return m;
}

// Also ends the capture. GoogleTest allows one stdout capture at a time, so every CaptureStdout
// needs this call before the next one, even where the text is not looked at.
std::string captured() { return testing::internal::GetCapturedStdout(); }

TEST(Measure, PeakIsTheFirstOfTheGreatestTorques) {
    struct Row {
        std::vector<double> torques;
        double max;
        int max_idx;
    };
    // The negative rows show that the peak starts from the first sample and not from 0, which
    // would beat both -5 and -3. Equal torques keep the earlier index: 30 at 1 and 2 gives 1.
    const Row rows[] = {
        {{10, 30, 30, 20}, 30, 1}, {{-5, -7}, -5, 0}, {{-5, -3, -3}, -3, 1}, {{0}, 0, 0}, {{1, 2, 3, 4}, 4, 3},
    };
    for (const Row& r : rows) {
        const Measure m = with_torques(r.torques);
        SCOPED_TRACE(testing::PrintToString(r.torques));
        EXPECT_EQ(m.get_max_yval(), r.max);
        EXPECT_EQ(m.get_max_idx(), r.max_idx);
        EXPECT_EQ(m.get_max_xval(), r.max_idx + 1);
        EXPECT_DOUBLE_EQ(m.get_max_tval(), 0.1 * r.max_idx);
        EXPECT_EQ(m.sample_cnt(), static_cast<int>(r.torques.size()));
        EXPECT_EQ(m.x_list().size(), m.t_list().size());
        EXPECT_EQ(m.y_list(), r.torques);
    }
}

// Clearing also resets the id and the target. Of the four peak getters only those for x and time
// print a line on an empty measure; the index and the torque come back as 0 silently, which the
// exact comparison of the output checks.
TEST(Measure, EmptyMeasureGivesNeutralValuesWithOneLineEach) {
    Measure m = with_torques({50, 80});
    m.y_target = 120.0;
    m.set_id(4);
    m.clear();
    EXPECT_EQ(m.id(), 0);
    EXPECT_EQ(m.y_target, 0.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.get_max_idx(), 0);
    EXPECT_EQ(m.get_max_yval(), 0.0);
    EXPECT_EQ(m.get_max_xval(), 0);
    EXPECT_EQ(m.get_max_tval(), 0.0);
    EXPECT_FALSE(m.remove_sample());
    EXPECT_EQ(captured(),
              "get_max_xval ex :index out of range\nget_max_tval ex :index out of range\n"
              "remove_sample exception: empty measure\n");
    // After a clear the first sample is the peak, negative or not.
    m.append_sample({1, -9.0, 0.0});
    EXPECT_EQ(m.get_max_yval(), -9.0);
}

// Each row replaces one sample and checks that the peak is that of the resulting list. Replacing
// the peak by 15 leaves 10, 15, 20, so the peak must be searched for again and is found at 2;
// comparing only with the new sample would miss it.
TEST(Measure, SubstitutedSampleMakesThePeakAgain) {
    struct Row {
        int idx;
        double torque;
        bool ok;
        double max;
        int max_idx;
    };
    // Torques 10, 30, 20 with the peak 30 at 1.
    const Row rows[] = {
        {1, 25.5, true, 25.5, 1},   // the unit's peak, a little lower than the sample
        {1, 15.0, true, 20.0, 2},   // lower than another sample: that one is the peak
        {2, 42.5, true, 42.5, 2},   // higher than the peak
        {1, 30.0, true, 30.0, 1},   // the unit's peak equal to the sample
        {1, 35.0, true, 35.0, 1},   // ... or higher
        {0, 30.0, true, 30.0, 0},   // an earlier sample as high as the peak: the earliest is the peak
        {2, 30.0, true, 30.0, 1},   // a later one as high: the peak stays
        {0, 5.0, true, 30.0, 1},    // a sample below the peak changed
        {1, std::nan(""), true, 20.0, 2},  // a gap where the peak was
        {3, 99.0, false, 30.0, 1},  // past the end: nothing changes
        {-1, 99.0, false, 30.0, 1},
    };
    for (const Row& r : rows) {
        // A new measure for each row, since a replacement would change the starting torques of the
        // next one.
        Measure m = with_torques({10, 30, 20});
        SCOPED_TRACE(testing::Message() << r.idx << " <- " << r.torque);
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.substitute_sample({7, r.torque, 0.35}, r.idx), r.ok);
        // Output and success exclude each other: a refused index prints something, an accepted one
        // prints nothing.
        EXPECT_EQ(captured().empty(), r.ok);
        EXPECT_EQ(m.get_max_yval(), r.max);
        EXPECT_EQ(m.get_max_idx(), r.max_idx);
        EXPECT_EQ(m.sample_cnt(), 3);
        if (r.ok) {
            EXPECT_EQ(m.x_list()[static_cast<std::size_t>(r.idx)], 7);
            const double got = m.y_list()[static_cast<std::size_t>(r.idx)];
            // NaN is unequal to itself, so the row with the gap needs isnan on both sides.
            EXPECT_TRUE(got == r.torque || (std::isnan(got) && std::isnan(r.torque)));
            EXPECT_EQ(m.t_list()[static_cast<std::size_t>(r.idx)], 0.35);
        }
    }
}

// An empty optional removes the last sample, a number the sample at that index. The three lists
// must shrink together, and the peak index has to follow its sample: removing index 0 from 10, 30,
// 20 moves the peak 30 from 1 to 0.
TEST(Measure, RemoveSampleKeepsThePeakOnItsSample) {
    struct Row {
        std::vector<std::optional<int>> removals;
        std::vector<double> left;
        double max;
        int max_idx;
        bool last_result;
    };
    // In the last row, removing 2 and then 1 leaves 10 as the peak at 0. Removing that one too
    // returns false and empties the list, while the peak getters still give 10 and 0.
    const Row rows[] = {
        {{std::nullopt}, {10, 30}, 30, 1, true},
        {{std::nullopt, std::nullopt}, {10}, 10, 0, true},
        {{0}, {30, 20}, 30, 0, true},       // a sample before the peak: the peak moves down
        {{1}, {10, 20}, 20, 1, true},       // the peak itself: the next greatest
        {{-1}, {10, 30, 20}, 30, 1, true},  // outside: nothing removed, still true
        {{3}, {10, 30, 20}, 30, 1, true},
        {{2, 1, 0}, {}, 10, 0, false},  // the only sample left was the peak
    };
    for (const Row& r : rows) {
        Measure m = with_torques({10, 30, 20});
        bool result = false;
        testing::internal::CaptureStdout();
        // Only the result of the last removal is kept for the check.
        for (const auto& idx : r.removals) result = m.remove_sample(idx);
        captured();
        SCOPED_TRACE(testing::PrintToString(r.left));
        EXPECT_EQ(result, r.last_result);
        EXPECT_EQ(m.y_list(), r.left);
        EXPECT_EQ(m.x_list().size(), r.left.size());
        EXPECT_EQ(m.t_list().size(), r.left.size());
        EXPECT_EQ(m.get_max_yval(), r.max);
        EXPECT_EQ(m.get_max_idx(), r.max_idx);
    }
}

// Builds the unit's result table for the tracker tests. The counts are widened to int64_t so that
// the fields hold integers, which lets a test see that the tracker's copy holds doubles instead.
// The description has a zero byte followed by one more character, to show that the model text ends
// at the zero: "M-1".
TableData result(int ok, int nok, std::int64_t max_raw, const std::string& sn) {
    TableData t;
    t.set_datafield_value(t.id_ok, std::int64_t{ok});
    t.set_datafield_value(t.id_nok, std::int64_t{nok});
    t.set_datafield_value(t.id_max, max_raw);
    t.set_datafield_value(t.id_tol, std::int64_t{10});
    t.set_datafield_value(t.id_prg_descr, Bytes{'M', '-', '1', 0, 'x'});
    t.set_datafield_value(t.id_barcode_sn, sn);
    return t;
}

TEST(MeasureTracker, CopyHoldsRealsThatReadBackAsTheSource) {
    MeasureTracker tr(12, true);
    EXPECT_EQ(tr.get_tool_model(), "");
    const TableData src = result(5, 0, 1001, "SN-77");
    tr.update_with_data(src);
    const TableData& copy = tr.get_data();
    EXPECT_EQ(copy.get_datafield_value(copy.id_ok), FieldValue(5.0));
    EXPECT_EQ(copy.get_datafield_value(copy.id_tol), FieldValue(10.0));
    // The maximum is compared within 1e-9 and not exactly, unlike the counts, because it may pick
    // up a rounding error on its way to a real.
    const double max = std::get<double>(copy.get_datafield_value(copy.id_max));
    EXPECT_NEAR(max, 1001, 1e-9);
    EXPECT_EQ(std::round(copy.get_datafield_real(copy.id_max, true) * 100) / 100, 1.0);
    // The source never sets this field, yet the copy gives false for it.
    EXPECT_EQ(copy.get_datafield_value(copy.id_result), FieldValue(false));
    EXPECT_EQ(tr.get_tool_model(), "M-1");
    EXPECT_EQ(tr.get_tool_serial(), "SN-77");
    EXPECT_EQ(tr.get_prgnum(), 12);
    // From here the typed text replaces the model from the data; the serial number still comes
    // from the data.
    tr.tool_model_from_unit = false;
    tr.tool_model_text = "typed";
    EXPECT_EQ(tr.get_tool_model(), "typed");
    EXPECT_EQ(tr.get_tool_serial(), "SN-77");
}

// The range starts empty at (4, 4). Both update and update_with_data move its end by one, giving
// (4, 6), while update_only_tbl_data and stop leave it alone. A stop with a table replaces the
// data, so the count goes from 7 to 9; a stop with null keeps what is there.
TEST(MeasureTracker, RangeOperations) {
    MeasureTracker tr;
    tr.start(4);
    EXPECT_EQ(tr.get_boundaries(), std::make_pair(4, 4));
    tr.update();
    tr.update_with_data(result(2, 0, 0, ""));
    EXPECT_EQ(tr.get_boundaries(), std::make_pair(4, 6));
    tr.update_only_tbl_data(result(7, 1, 0, ""));
    tr.stop(nullptr);
    EXPECT_EQ(tr.get_boundaries(), std::make_pair(4, 6));
    EXPECT_EQ(tr.get_data().get_datafield_real(tr.get_data().id_ok), 7.0);
    const TableData last = result(9, 0, 0, "");
    tr.stop(&last);
    EXPECT_EQ(tr.get_data().get_datafield_real(tr.get_data().id_ok), 9.0);
    EXPECT_EQ(tr.get_boundaries(), std::make_pair(4, 6));
}

// ------------------------------------------------------------------ store

// One step of what the main window does with the worker's messages.
struct Step {
    // FREE_RUN ignores the id, and only SAMPLES uses the torques, whose default lets the other
    // steps be written with two values.
    enum Kind { START, SAMPLES, RESULT, FREE_RUN } kind;
    int id;
    std::vector<double> torques{};
};

// Replays the steps against the store. The caller owns the row counter, which grows by one for
// each RESULT whether or not a report is open, and passes it as the first row when it starts a
// report, so it has to run on over several calls.
void play(MeasureStore& s, const std::vector<Step>& steps, int& rows) {
    for (const Step& st : steps) {
        switch (st.kind) {
            case Step::START:
                // The history mode is set before the measure is opened because it decides where
                // the measure goes: into the kept list, or into the single one that a free run
                // overwrites.
                s.keep_measures_history(true);
                s.append_new_measure(st.id);
                break;
            case Step::FREE_RUN:
                s.keep_measures_history(false);
                s.append_new_measure(0);
                break;
            case Step::SAMPLES: {
                std::vector<Sample> batch;
                // The sample numbers start at 1 again in each batch; the tests that use these
                // steps compare torques only.
                for (double tq : st.torques) batch.push_back({static_cast<std::int64_t>(batch.size() + 1), tq, 0.0});
                s.save_samples(st.id, batch);
                break;
            }
            case Step::RESULT:
                s.update_curr_tracker_with_data(TableData{}, st.id);
                ++rows;
                break;
        }
    }
}

// Samples are matched by id and not by arrival. A batch for an earlier id still reaches its own
// measure, and a batch whose id has no measure is dropped, which is why the row with the negative
// id ends with a measure 0 that has no samples.
TEST(MeasureStore, SamplesGoToTheMeasureOfTheirId) {
    using S = Step;
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> ids;                      // measures kept, in order
        std::vector<std::vector<double>> torques;  // their samples
        int curr;
    };
    const Row rows[] = {
        {"consecutive",
         {{S::START, 0}, {S::SAMPLES, 0, {1, 2}}, {S::RESULT, 0}, {S::START, 1}, {S::SAMPLES, 1, {3}}, {S::RESULT, 1}},
         {0, 1},
         {{1, 2}, {3}},
         1},
        {"result-less tightening in the middle (watchdog: the id moves on)",
         {{S::START, 0},
          {S::SAMPLES, 0, {1}},
          {S::RESULT, 0},
          {S::START, 1},
          {S::SAMPLES, 1, {5, 6}},
          {S::START, 2},
          {S::SAMPLES, 2, {7}},
          {S::RESULT, 2},
          {S::START, 3},
          {S::SAMPLES, 3, {8}},
          {S::RESULT, 3}},
         {0, 1, 2, 3},
         {{1}, {5, 6}, {7}, {8}},
         3},
        {"free-run acquisition between two, gap in the ids",
         {{S::START, 0},
          {S::SAMPLES, 0, {1}},
          {S::FREE_RUN, 0},
          {S::SAMPLES, 5, {9, 9}},
          {S::START, 6},
          {S::SAMPLES, 6, {2}}},
         {0, 6},
         {{1}, {2}},
         6},
        {"repeated announcement extends the measure",
         {{S::START, 0}, {S::SAMPLES, 0, {1}}, {S::START, 0}, {S::SAMPLES, 0, {2}}},
         {0},
         {{1, 2}},
         0},
        {"negative id and samples without a measure",
         {{S::SAMPLES, 0, {1}}, {S::START, -1}, {S::SAMPLES, -1, {1}}, {S::START, 0}, {S::SAMPLES, 1, {4}}},
         {0},
         {{}},
         0},
        {"negative id after a tightening opens none and keeps the current one",
         {{S::START, 0}, {S::SAMPLES, 0, {1}}, {S::START, -3}, {S::SAMPLES, -3, {2}}, {S::SAMPLES, 0, {3}}},
         {0},
         {{1, 3}},
         0},
        {"late batch of an earlier tightening",
         {{S::START, 0}, {S::SAMPLES, 0, {1}}, {S::START, 1}, {S::SAMPLES, 0, {2}}, {S::SAMPLES, 1, {3}}},
         {0, 1},
         {{1, 2}, {3}},
         1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MeasureStore s;
        // The RESULT steps need an open report to write to.
        s.start_new_tracker(1, false, 0);
        int result_rows = 0;
        testing::internal::CaptureStdout();
        play(s, r.steps, result_rows);
        captured();
        ASSERT_EQ(s.measures().size(), r.ids.size());
        for (std::size_t i = 0; i < r.ids.size(); ++i) {
            EXPECT_EQ(s.measures()[i]->id(), r.ids[i]);
            // The id is looked up, not used as a position: in the free-run row the ids are 0 and
            // 6, so id 6 stands at index 1.
            EXPECT_EQ(s.find_measure(r.ids[i]), s.measures()[i]);
            EXPECT_EQ(s.measures()[i]->y_list(), r.torques[i]);
        }
        EXPECT_EQ(s.get_curr_measure_id(), r.curr);
        EXPECT_EQ(s.get_last_measure(), s.measures().back());
        EXPECT_EQ(s.find_measure(99), nullptr);
    }
}

// A report covers a half-open range of table rows. One result comes before report A, so A starts
// at row 1; its two results make the range (1, 3), that is rows 1 and 2, and B follows with (3,
// 4). Measure 2 has no result and takes no row, so from there on row numbers and measure ids
// differ.
TEST(MeasureStore, ReportsCoverTheirOwnRowsAndFindTheirCurvesById) {
    MeasureStore s;
    int rows = 0;
    using S = Step;
    // A result arrives before any report is open; then report A with a
    // tightening that never got its result, then report B.
    play(s, {{S::START, 0}, {S::SAMPLES, 0, {1}}, {S::RESULT, 0}}, rows);
    // No report is open yet, so this must do nothing; the tracker started next is still number 0.
    s.stop_curr_tracker(nullptr);
    s.start_new_tracker(3, false, rows);
    play(s,
         {{S::START, 1},
          {S::SAMPLES, 1, {2}},
          {S::RESULT, 1},
          {S::START, 2},
          {S::SAMPLES, 2, {3}},
          {S::START, 3},
          {S::SAMPLES, 3, {4}},
          {S::RESULT, 3}},
         rows);
    s.start_new_tracker(4, false, rows);
    play(s, {{S::START, 4}, {S::SAMPLES, 4, {5}}, {S::RESULT, 4}}, rows);

    EXPECT_EQ(s.get_tracker_boundaries(0), std::make_pair(std::optional(1), std::optional(3)));
    EXPECT_EQ(s.get_tracker_boundaries(1), std::make_pair(std::optional(3), std::optional(4)));
    // An index outside the list gives a pair of empty optionals here and null from the getters
    // below.
    EXPECT_EQ(s.get_tracker_boundaries(-1), std::make_pair(std::optional<int>(), std::optional<int>()));
    EXPECT_EQ(s.get_tracker_data(2), nullptr);
    EXPECT_EQ(s.get_tracker(5), nullptr);
    // With the flag set the index is ignored and the last tracker is returned.
    EXPECT_EQ(s.get_tracker(0, true), s.m_trackers.back());
    EXPECT_EQ(s.m_trackers[0]->get_prgnum(), 3);
    // Rows keep their measure ids: 0, 1, 3, 4.
    const int row_ids[] = {0, 1, 3, 4};
    // Row 2 leads to id 3 and its torque 4. Using the row number as the id would give measure 2
    // with torque 3.
    EXPECT_EQ(s.find_measure(row_ids[2])->y_list(), std::vector<double>{4});

    // A program reset takes the last report with every curve from its first
    // result on; a report held elsewhere stays readable.
    auto held = s.get_tracker_data(1);
    auto held_measure = s.find_measure(4);
    // B's first result belongs to measure 4, so only that one goes and the current id falls to 3.
    // The next call starts at measure 1 and takes 1, 2 and 3; measure 0 came before any report and
    // stays, and with no report left the third call returns false.
    EXPECT_TRUE(s.remove_last_measure_group());
    EXPECT_EQ(s.measures().size(), 4u);
    EXPECT_EQ(s.get_curr_measure_id(), 3);
    EXPECT_EQ(held->get_datafield_real(held->id_ok), 0.0);
    EXPECT_EQ(held_measure->y_list(), std::vector<double>{5});
    // The first report's group begins at measure 1: measure 2 without its row goes with it.
    EXPECT_TRUE(s.remove_last_measure_group());
    ASSERT_EQ(s.measures().size(), 1u);
    EXPECT_EQ(s.measures()[0]->id(), 0);
    EXPECT_FALSE(s.remove_last_measure_group());
}

// Without a report the updates do nothing, the removals return false and the lookup gives null.
// With one, the end of the range never passes below its start: lowering (4, 4) returns true and
// leaves it, while two updates make (4, 6) and lowering that gives (4, 5).
TEST(MeasureStore, TrackerOperationsOnTheLastReport) {
    MeasureStore s;
    s.update_curr_tracker_with_data(TableData{});
    s.update_curr_tracker();
    s.stop_curr_tracker(nullptr);
    EXPECT_FALSE(s._remove_last_tracker());
    EXPECT_FALSE(s._decrement_last_tracker_l_idx());
    EXPECT_EQ(s.get_tracker(0, true), nullptr);

    s.start_new_tracker(std::nullopt, false, 4);
    EXPECT_TRUE(s._decrement_last_tracker_l_idx());
    EXPECT_EQ(s.m_trackers[0]->get_boundaries(), std::make_pair(4, 4));
    s.update_curr_tracker();
    s.update_curr_tracker();
    EXPECT_TRUE(s._decrement_last_tracker_l_idx());
    EXPECT_EQ(s.m_trackers[0]->get_boundaries(), std::make_pair(4, 5));
    EXPECT_TRUE(s._remove_last_tracker());
    EXPECT_TRUE(s.m_trackers.empty());
}

TEST(MeasureStore, RemovalsAndResets) {
    MeasureStore s;
    int rows = 0;
    using S = Step;
    play(s, {{S::START, 0}, {S::START, 1}, {S::START, 2}}, rows);
    auto held = s.find_measure(2);
    EXPECT_TRUE(s.remove_last_measure());
    EXPECT_EQ(s.get_curr_measure_id(), 1);
    EXPECT_EQ(held->id(), 2);  // a holder keeps its measure
    EXPECT_TRUE(s.is_flag_to_clear());
    play(s, {{S::START, 2}}, rows);
    EXPECT_EQ(s.measures().size(), 3u);
    // Announcing id 2 again after its removal makes a new measure and does not bring back the one
    // still held.
    EXPECT_NE(s.find_measure(2), held);

    // Leaves the ids 0 and 2, so a lookup by position would now fail. Removing a measure in the
    // middle does not touch the current id.
    EXPECT_TRUE(s.remove_measure(1));
    EXPECT_FALSE(s.remove_measure(1));
    EXPECT_EQ(s.find_measure(2)->id(), 2);
    EXPECT_EQ(s.get_curr_measure_id(), 2);

    // Without a first result the group is counted by its rows.
    s.start_new_tracker(1, false, 0);
    // An update without an id adds a row but records no first result, so the group is one row long
    // and one measure is taken. The current id goes from 2 to 1, although measure 1 was removed
    // before.
    s.update_curr_tracker();
    EXPECT_TRUE(s.remove_last_measure_group());
    ASSERT_EQ(s.measures().size(), 1u);
    EXPECT_EQ(s.get_curr_measure_id(), 1);

    s.hide_until_new_measure();
    EXPECT_TRUE(s.is_hidden_until_new_measure());
    // A negative id opens no measure, yet the announcement still ends the hiding.
    play(s, {{S::START, -1}}, rows);
    EXPECT_FALSE(s.is_hidden_until_new_measure());

    // In free-run mode both removals refuse, although a kept measure is still in the list.
    s.keep_measures_history(false);
    EXPECT_FALSE(s.remove_last_measure());
    EXPECT_FALSE(s.remove_measure(0));
    s.keep_measures_history(true);
    s.start_new_tracker(1, false, 0);
    s.clean();
    EXPECT_TRUE(s.measures().empty());
    EXPECT_TRUE(s.m_trackers.empty());
    EXPECT_EQ(s.get_curr_measure_id(), -1);
    EXPECT_FALSE(s.remove_last_measure());
}

TEST(MeasureStore, EachMeasureKeepsItsUnit) {
    MeasureStore s;
    // The capture runs over all the steps, so the comparison below also shows that nothing but the
    // unknown unit prints a line.
    testing::internal::CaptureStdout();
    s.set_measure_unit(Units_e::NM);
    EXPECT_EQ(s.get_y_label_string(), "TORQUE [Nm ]");
    s.append_new_measure(0);
    const std::vector<Sample> batch{{1, 123.456, 0.0}, {2, 250.0, 0.01}};
    s.save_samples(0, batch);
    s.set_measure_unit(Units_e::CNM);
    EXPECT_EQ(s.get_y_label_string(), "TORQUE [cNm ]");
    s.append_new_measure(1);
    s.save_samples(1, batch);
    s.save_samples(0, batch);  // a late batch keeps its measure's unit
    s.set_measure_unit(9);
    s.keep_measures_history(false);
    s.append_new_measure(0);
    // This batch has id 0 as well, but with the history off it goes to the single measure; the
    // kept measure 0 stays at four samples.
    s.save_samples(0, batch);
    EXPECT_EQ(captured(), "set_measure_unit: unit 9 unknown, cNm taken\n");

    EXPECT_EQ(s.find_measure(0)->unit, Units_e::NM);
    EXPECT_EQ(s.find_measure(0)->y_list(), (std::vector<double>{1.23456, 2.5, 1.23456, 2.5}));
    EXPECT_EQ(s.find_measure(1)->unit, Units_e::CNM);
    EXPECT_EQ(s.find_measure(1)->y_list(), (std::vector<double>{123.456, 250.0}));
    EXPECT_EQ(s.get_unit(), Units_e::CNM);
    EXPECT_EQ(s.get_y_label_string(), "TORQUE [cNm ]");
    EXPECT_EQ(s.only_one_measure().y_list(), (std::vector<double>{123.456, 250.0}));
    EXPECT_EQ(s.measures().size(), 2u);
    EXPECT_EQ(s.get_last_measure()->id(), 1);
}

}  // namespace

// A line drawing a measure's points sees every change of the measure, with
// no copy of its own; a copy of the measure is a measure of its own.
TEST(Measure, SharedPointsAreTheMeasuresOwnAfterEveryChange) {
    struct Row {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own change.
        void (*change)(Measure&);
        std::vector<double> after;
    };
    const Row rows[] = {
        {"append", [](Measure& m) { m.append_sample(Sample{4, 40.0, 0.3}); }, {10, 30, 20, 40}},
        {"substitute", [](Measure& m) { m.substitute_sample(Sample{2, 5.0, 0.1}, 1); }, {10, 5, 20}},
        {"remove", [](Measure& m) { m.remove_sample(0); }, {30, 20}},
        {"clear", [](Measure& m) { m.clear(); }, {}},
        {"shrink", [](Measure& m) { m.shrink_to_fit(); }, {10, 30, 20}},
    };
    for (const Row& r : rows) {
        Measure m = with_torques({10, 30, 20});
        // Taken before the change, so a change that put a new points object in place of the old
        // one would leave this pointer with the old values.
        const auto shared = m.shared_points();
        const Measure copy = m;
        r.change(m);
        EXPECT_EQ(shared->y(), r.after) << r.what;
        // Comparing addresses and not values shows that the line's x data is the time list itself.
        EXPECT_EQ(shared->x().data(), m.t_list().data()) << r.what;
        EXPECT_EQ(m.y_list(), r.after) << r.what;
        EXPECT_EQ(m.t_list().size(), r.after.size()) << r.what;
        EXPECT_EQ(copy.y_list(), (std::vector<double>{10, 30, 20})) << r.what << ": the copy";
        EXPECT_NE(copy.shared_points(), shared) << r.what;
    }
}

// The latest time, kept while appending, agrees with a look over the whole
// list after every kind of change (a chart takes its time axis from it).
TEST(Measure, LatestTimeFollowsEveryChange) {
    struct Row {
        const char* what;
        void (*change)(Measure&);
        double t_max;
    };
    // The times start as 0, 0.1, 0.2. An appended sample can only raise the latest time, but
    // replacing or removing the latest needs a new search: with 0.01 in place of 0.2 the answer is
    // 0.1. After a clear the value has to start from 0 again, or the 0.2 from before could outlive
    // its sample.
    const Row rows[] = {
        {"nothing", [](Measure&) {}, 0.2},
        {"append later", [](Measure& m) { m.append_sample(Sample{4, 1.0, 0.7}); }, 0.7},
        {"append earlier", [](Measure& m) { m.append_sample(Sample{4, 1.0, 0.05}); }, 0.2},
        {"substitute the latest lower", [](Measure& m) { m.substitute_sample(Sample{3, 1.0, 0.01}, 2); }, 0.1},
        {"substitute the peak at its own time", [](Measure& m) { m.substitute_sample(Sample{2, 99.0, 0.1}, 1); }, 0.2},
        {"substitute an earlier one later", [](Measure& m) { m.substitute_sample(Sample{1, 1.0, 0.9}, 0); }, 0.9},
        {"remove the latest", [](Measure& m) { m.remove_sample(); }, 0.1},
        {"clear", [](Measure& m) { m.clear(); }, 0.0},
        {"clear then append", [](Measure& m) { m.clear(); m.append_sample(Sample{1, 1.0, 0.3}); }, 0.3},
    };
    for (const Row& r : rows) {
        Measure m = with_torques({10, 30, 20});  // times 0, 0.1, 0.2
        testing::internal::CaptureStdout();
        r.change(m);
        captured();
        EXPECT_DOUBLE_EQ(m.t_max(), r.t_max) << r.what;
    }
}
