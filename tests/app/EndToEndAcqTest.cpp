// Tightenings from the fake unit through the real worker to the main window:
// five torque-target tightenings become one report, and one whose result
// never comes costs nothing after it.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "records/CommonVars.h"
#include "tests/app/GuiRig.h"
#include "tests/app/UnitSide.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

using namespace apptest;

namespace {

constexpr int WAIT_MS = 8000;

struct Session {
    FakeUnit unit;
    RecordingDialogs dialogs;
    std::unique_ptr<LmxApp> app;

    Session() {
        app = std::make_unique<LmxApp>(
            LmxAppOptions{.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}},
                          .unit_port = unit.port()});
        app->run();
    }
    Gui& gui() { return *app->gui_obj; }

    std::uint16_t next_word() { return unit.next_word(WAIT_MS); }
    bool pump_until(const std::function<bool()>& cond, std::int64_t wait_ms = WAIT_MS) {
        return tk::test::pump_until(cond, std::chrono::milliseconds(wait_ms));
    }
    // Connect through the dialog; the offered download declined.
    void connect() {
        dialogs.calls.clear();
        dialogs.answers = {ANSWER_NO};
        connect_through_dialog(gui(), "127.0.0.1");
        ASSERT_TRUE(unit.accept_now(WAIT_MS));
        unit_answers_intro(unit, "0H.00.21", WAIT_MS);
        ASSERT_TRUE(pump_until([&] { return gui()._flag_connected_curr; }));
    }
    static unitmsg::AcqStart acq(std::uint16_t screws) {
        unitmsg::AcqStart a;
        a.screws = screws;
        a.trg_delay = 0;
        return a;
    }
    static Bytes ramp(int n, int top) {
        Bytes out;
        for (int i = 1; i <= n; ++i) {
            const Bytes w = unitmsg::torque(top * 1000 * i / n);
            out.insert(out.end(), w.begin(), w.end());
        }
        return out;
    }
    // One complete tightening: n samples rising to `top` cNm, the result `number`.
    void tightening(std::uint16_t screws, int n, int top, std::uint8_t number) {
        unitmsg::Stats s;
        s.ok = number;
        s.actual = static_cast<std::uint32_t>(top) * 1000;
        const std::size_t rows = gui().table_obj->_permanent_rows.size();
        ASSERT_TRUE(unit.send_now(unitmsg::cat({unitmsg::acq_start(acq(screws)), ramp(n, top), unitmsg::end_word(),
                                                unitmsg::tqmax_text(std::to_string(top) + ".00"), unitmsg::stats(s)})));
        ASSERT_EQ(next_word(), 25);
        ASSERT_EQ(next_word(), 25);
        ASSERT_TRUE(pump_until([&] { return gui().table_obj->_permanent_rows.size() == rows + 1; }));
    }
};

TEST(EndToEndAcq, FiveTighteningsMakeOneReportAndALostResultCostsNothingAfterIt) {
    Session s;
    s.connect();
    s.tightening(0, 25, 101, 1);
    s.tightening(1, 30, 102, 2);
    // The third's result never comes: the worker gives the link up once its
    // result's time is out (the test's own give-up starts after it).
    s.unit.tightening_begins();
    ASSERT_TRUE(s.unit.send_now(unitmsg::cat({unitmsg::acq_start(Session::acq(2)), Session::ramp(12, 999)})));
    ASSERT_TRUE(
        s.pump_until([&] { return !s.gui()._flag_connected_curr; }, CVARS_ACQ_RESULT_TIMEOUT_MS + WAIT_MS));
    s.connect();
    s.tightening(2, 35, 103, 3);
    s.tightening(3, 40, 104, 4);
    s.tightening(4, 45, 105, 5);

    Gui& gui = s.gui();
    const auto& rows = gui.table_obj->_permanent_rows;
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(gui.acq_chart_obj->m_trackers.size(), 1u);
    EXPECT_EQ(gui.acq_chart_obj->m_trackers[0]->get_boundaries(), std::make_pair(0, 5));
    const int counts[] = {25, 30, 35, 40, 45};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto m = gui.acq_chart_obj->find_measure(static_cast<int>(rows[r].first));
        ASSERT_TRUE(m) << "row " << r;
        EXPECT_EQ(m->sample_cnt(), counts[r]) << "row " << r;
        EXPECT_DOUBLE_EQ(m->get_max_yval(), 101.0 + static_cast<double>(r)) << "row " << r;
        EXPECT_NE(rows[r].second.find(std::to_string(101 + r) + ".00"), std::string::npos) << rows[r].second;
    }
    EXPECT_EQ(gui.table_obj->_table_data.get_datafield_int(gui.table_obj->_table_data.id_ok), 5);
    EXPECT_EQ(gui.table_obj->_last_n, 5);
    EXPECT_DOUBLE_EQ(gui.acq_chart_obj->get_peak_value(), 105.0);
    s.unit.close_now();
}

TEST(EndToEndAcq, AProgramResetBeforeANewReportsFirstResultLeavesEveryRowItsOwnCurve) {
    Session s;
    s.connect();
    Gui& gui = s.gui();
    Chart& live = *gui.acq_chart_obj;
    // Report A.
    s.tightening(0, 20, 101, 1);
    s.tightening(1, 24, 102, 2);
    // Report B, opened by an acquisition start; the unit's program reset
    // comes before its first result, and the worker goes back to the first
    // id of its last group, which is A's.
    s.unit.tightening_begins();
    ASSERT_TRUE(s.unit.send_now(unitmsg::cat({unitmsg::acq_start(Session::acq(0)), Session::ramp(10, 555)})));
    ASSERT_EQ(s.next_word(), 25);
    ASSERT_TRUE(s.pump_until([&] {
        return live.m_trackers.size() == 2 && live.current_measure() && live.current_measure()->sample_cnt() == 10;
    }));
    ASSERT_TRUE(s.unit.send_now(unitmsg::reset_prg_word()));
    s.unit.tightening_ends();
    ASSERT_TRUE(s.pump_until([&] { return live.m_trackers.size() == 1; }));
    ASSERT_EQ(s.next_word(), 25) << "the reset acknowledged once the main window is done";
    // Two more tightenings, a report of their own.
    s.tightening(0, 28, 103, 1);
    s.tightening(1, 32, 104, 2);

    const auto& rows = gui.table_obj->_permanent_rows;
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(live.m_trackers.size(), 2u);
    const struct { int n, top; } sent[] = {{20, 101}, {24, 102}, {28, 103}, {32, 104}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto m = live.find_measure(static_cast<int>(rows[r].first));
        ASSERT_TRUE(m) << "row " << r;
        std::vector<double> want;
        for (int i = 1; i <= sent[r].n; ++i)
            want.push_back(static_cast<double>(sent[r].top * 1000 * i / sent[r].n) / 1000.0);
        EXPECT_EQ(m->y_list(), want) << "row " << r << " pairs with its own samples, value by value";
        EXPECT_NE(rows[r].second.find(std::to_string(sent[r].top) + ".00"), std::string::npos) << rows[r].second;
    }
    // The live view and the display follow the last tightening.
    ASSERT_TRUE(s.pump_until([&] { return live.line && live.line->y().size() == 32u; }));
    EXPECT_EQ(live.line->y(), live.find_measure(static_cast<int>(rows.back().first))->y_list());
    EXPECT_DOUBLE_EQ(live.get_actual_value(), 104.0);
    s.unit.close_now();
}

}  // namespace
