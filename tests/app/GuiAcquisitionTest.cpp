// Tightenings through the main window's handlers with the real panels: the
// acquisition start and its report rule, samples, results per program mode,
// auto-paste, the unit's resets and the results table's callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Keystrokes.h"
#include "link/Worker.h"
#include "tests/app/GuiRig.h"
#include "tests/app/Tightenings.h"
#include "tests/support/tmp/TestDir.h"
#include "tests/table/XlsxDump.h"

using namespace apptest;

namespace {

struct AcqRig : GuiRig {
    RecordingKeystrokes keys;
    std::int64_t next_id = 0;
    std::int64_t last_sample = 0;  // the number of the last sample put_samples made

    AcqRig() {
        gui.reset();
        gui = std::make_unique<Gui>(tk::Widget::root(), &g_queue, &w_queue,
                                    GuiServices{.dialogs = &dialogs, .exit_process = [](int) {},
                                                .sleep = [](double) {}, .keystrokes = &keys});
        tk::test::pump();
    }
    Chart& live() { return *gui->acq_chart_obj; }
    // A free-run batch of `count` samples numbered on from the last, left on
    // the queue for the next pass.
    void put_samples(int count) {
        std::vector<Sample> v(static_cast<std::size_t>(count));
        for (Sample& s : v) {
            ++last_sample;
            s = {last_sample, static_cast<double>(last_sample % 1000), 0.001 * static_cast<double>(last_sample)};
        }
        g_queue.put(make_message(QCode_e::APPEND_SAMPLES, std::int64_t{0}, std::move(v)));
    }
    Table& table() { return *gui->table_obj; }
    // One complete torque-target tightening; returns its measure id.
    std::int64_t tightening(std::int64_t screws, std::int64_t n, std::optional<std::string> peak_text = "2.5",
                            const std::vector<double>& torques = {1.0, 2.0, 3.0}, Start s = {}) {
        s.id = next_id++;
        s.screws = screws;
        receive(start(s));
        receive(samples(s.id, torques));
        if (peak_text) receive(peak(*peak_text));
        receive(result(s.id, record(n), n == 1));
        return s.id;
    }
    // The texts on the actual-torque display, each "text|colour".
    std::vector<std::string> display_texts() {
        std::vector<std::string> out;
        collect_texts(gui->actual_display_frame, out);
        return out;
    }
    static void collect_texts(const tk::Widget& w, std::vector<std::string>& out) {
        if (tk::winfo("class", w).str() == "Canvas") {
            for (const tk::Obj& item : w.call({"find", "all"}).to_list())
                if (w.call({"type", item}).str() == "text")
                    out.push_back(w.call({"itemcget", item, "-text"}).str() + "|" +
                                  w.call({"itemcget", item, "-fill"}).str());
        }
        for (const tk::Obj& child : tk::call({"winfo", "children", w}).to_list()) collect_texts(tk::Widget(child.str()), out);
    }
    // The display's line that begins with `prefix`, "" when none.
    std::string display_line(const std::string& prefix) {
        for (const std::string& s : display_texts())
            if (s.starts_with(prefix)) return s;
        return "";
    }
    bool display_shows(const std::string& prefix) { return !display_line(prefix).empty(); }
    // Every text the results table's header shows, in widget order.
    std::vector<std::string> header_texts() {
        std::vector<std::string> out;
        collect_labels(table().data_container, out);
        return out;
    }
    static void collect_labels(const tk::Widget& w, std::vector<std::string>& out) {
        if (tk::winfo("class", w).str() == "TLabel") {
            const std::string var = w.cget_str("-textvariable");
            out.push_back(var.empty() ? w.cget_str("-text") : tk::call({"set", var}).str());
        }
        for (const tk::Obj& child : tk::call({"winfo", "children", w}).to_list())
            collect_labels(tk::Widget(child.str()), out);
    }
    std::string last_row() { return table()._permanent_rows.empty() ? "" : table()._permanent_rows.back().second; }
};

TEST(GuiAcquisition, NewReportRuleFollowsTheScrewCountTheLastResultNumberAndTheProgram) {
    struct Case {
        const char* name;
        int results_before;  // results of program 7, in a report opened with screw count 0
        std::int64_t screws;
        std::size_t reports;
        std::int64_t prg = 7;
    } cases[] = {
        {"first start, count 0", -1, 0, 1},
        {"first start, count 3: a report all the same", -1, 3, 1},
        {"last 5, count 4 keeps", 5, 4, 1},
        {"last 5, count 5 keeps", 5, 5, 1},
        {"last 5, count 9 keeps", 5, 9, 1},
        {"last 5, count 3 opens", 5, 3, 2},
        {"last 5, count 0 opens", 5, 0, 2},
        {"last 2, count 2 of program 1 opens", 2, 2, 2, 1},
        {"last 2, count 3 of program 1 opens", 2, 3, 2, 1},
        {"no result yet, count 1 of program 1 opens", 0, 1, 2, 1},
    };
    for (const Case& c : cases) {
        AcqRig rig;
        if (c.results_before == 0) rig.receive(start({.id = rig.next_id++, .screws = 0}));
        for (int n = 1; n <= c.results_before; ++n) rig.tightening(n - 1, n);
        rig.receive(start({.id = rig.next_id, .screws = c.screws, .prg = c.prg}));
        EXPECT_EQ(rig.live().m_trackers.size(), c.reports) << c.name;
        EXPECT_EQ(rig.live().m_trackers.back()->get_prgnum(), c.prg) << c.name;
        EXPECT_EQ(rig.table().cbox_prg.call({"cget", "-values"}).to_list().size(), c.reports) << c.name;
        // Every report covers its own rows.
        EXPECT_EQ(rig.live().m_trackers.back()->_f_idx, std::max(c.results_before, 0) * (c.reports == 2)) << c.name;
    }
}

// The first result of a new report saves the report before it, once; the
// others save nothing.
TEST(GuiAcquisition, NewGroupAutosavesThePreviousReport) {
    struct Case {
        const char* name;
        bool autosave;
        std::vector<std::string> sheets;  // of the one file saved, none when empty
    } cases[] = {
        {"autosave on", true, {"PROGRAM 7 REPORT"}},
        {"autosave off", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcqRig rig;
        ScratchDir dir;
        if (c.autosave) {
            rig.dialogs.paths.push_back(dir.path.string());
            invoke("Reports", "Autosave last report   ");
        }
        // The saving prints the report's range; only the files matter here.
        const auto tighten = [&](std::int64_t screws, std::int64_t n, std::int64_t prg) {
            CaptureStdout quiet;
            rig.tightening(screws, n, "2.5", {1.0, 2.0, 3.0}, {.prg = prg});
        };
        const auto files = [&] {
            std::vector<std::string> out;
            for (const auto& e : std::filesystem::directory_iterator(dir.path)) out.push_back(e.path().string());
            return out;
        };
        tighten(3, 1, 7);
        tighten(3, 2, 7);
        EXPECT_TRUE(files().empty()) << "no new report yet";
        // A screw count of 0 opens a new report (program 8); its first result
        // saves the one before.
        tighten(0, 1, 8);
        ASSERT_EQ(rig.live().m_trackers.size(), 2u);
        const std::vector<std::string> saved = files();
        ASSERT_EQ(saved.size(), c.sheets.empty() ? 0u : 1u);
        if (!c.sheets.empty()) {
            EXPECT_EQ(read_xlsx(saved[0]).sheets, c.sheets) << "the report before, not the new one";
        }
        tighten(3, 2, 8);
        ASSERT_EQ(rig.live().m_trackers.size(), 2u);
        EXPECT_EQ(files(), saved) << "a later result of the same report saves nothing";
    }
}

// The window is laid out at its working width from the start: the first
// acquisition (texts on the display, values in the header) widens nothing.
TEST(GuiAcquisition, TheMainWindowKeepsItsWidthThroughTheFirstTightening) {
    AcqRig rig;
    const tk::Widget root = tk::Widget::root();
    const auto width = [&] {
        tk::update_idletasks();
        return tk::winfo_int("reqwidth", root);
    };
    const int before = width();
    {
        CaptureStdout quiet;
        rig.tightening(3, 1, "123.45", {10.0, 80.0, 123.45}, {.unit = Units_e::KGFCM});
        rig.gui->process();
    }
    EXPECT_EQ(width(), before);
}

TEST(GuiAcquisition, ModeTextsAndFreeRunAgainstTorqueTarget) {
    struct Case {
        std::int64_t ttm, prg_mode;
        const char* text;
    } cases[] = {{1, 0, "MODE: PEAK"}, {1, 1, "MODE: TRACK"}, {1, 2, "MODE: FIRST PEAK"},
                 {1, 5, "MODE: ?"},    {0, 0, ""},           {0, 2, ""}};
    AcqRig rig;
    for (const Case& c : cases) {
        rig.receive(start({.id = rig.next_id++, .prg_mode = c.prg_mode, .ttm = c.ttm}));
        EXPECT_EQ(rig.gui->_get_mode_str(), c.text) << c.ttm << "/" << c.prg_mode;
        if (*c.text) {
            EXPECT_TRUE(rig.display_shows(c.text)) << c.text;
        }
    }
    AcqRig fr;
    fr.receive(start({.id = 4, .ttm = 0, .unit = 1}));
    fr.receive(samples(4, {100.0, 300.0, 200.0}));
    fr.gui->process();
    EXPECT_TRUE(fr.live().is_free_run());
    EXPECT_TRUE(fr.live().measures().empty());
    EXPECT_TRUE(fr.live().m_trackers.empty());
    EXPECT_FALSE(fr.live().only_one_measure().y_upper_lim);
    EXPECT_EQ(fr.live().get_unit(), Units_e::NM);
    const std::vector<std::string> header_before = fr.header_texts();
    TableData loud = record(3, false, 480.0);
    loud.set_datafield_value(loud.id_max, 999.0, true);
    loud.set_datafield_value(loud.id_tol, std::int64_t{42});
    fr.receive(result(4, loud));
    EXPECT_TRUE(fr.table()._permanent_rows.empty()) << "a free-run result changes nothing";
    EXPECT_EQ(fr.header_texts(), header_before) << "not even the header";

    AcqRig tt;
    tt.receive(start({.id = 0, .unit = 1, .upper = 5000000}));
    EXPECT_DOUBLE_EQ(tt.gui->_tq_max_disp, 5.0);
    ASSERT_EQ(tt.live().measures().size(), 1u);
    EXPECT_EQ(*tt.live().measures()[0]->y_upper_lim, 500.0);
    EXPECT_EQ(tt.live().get_unit(), Units_e::NM);
    EXPECT_EQ(tt.gui->chart_obj->get_unit(), Units_e::NM);
    EXPECT_TRUE(tt.display_shows("TARGET: 2.0 Nm"));
}

TEST(GuiAcquisition, UnknownUnitIsShownInCnmAndLaterMessagesStillWork) {
    AcqRig rig;
    CaptureStdout out;
    rig.receive(start({.id = 0, .unit = 9}));
    EXPECT_EQ(rig.live().get_unit(), Units_e::CNM);
    rig.receive(samples(0, {1.0, 2.0}));
    rig.receive(peak("2,0 Nm"));
    rig.receive(result(0, record(1, true, 150.0), true));
    EXPECT_EQ(rig.table()._permanent_rows.size(), 1u);
    EXPECT_NE(rig.last_row().find("150"), std::string::npos) << rig.last_row();
    EXPECT_NE(out.text().find("unknown, cNm taken"), std::string::npos);
    EXPECT_NE(out.text().find("unreadable"), std::string::npos);
}

TEST(GuiAcquisition, ResultPerProgramMode) {
    {  // peak: the unit's peak replaces the curve's highest sample
        AcqRig rig;
        const auto id = rig.tightening(0, 1, "12.34", {5.0, 12.10, 8.0});
        const auto m = rig.live().find_measure(static_cast<int>(id));
        EXPECT_DOUBLE_EQ(m->y_list()[1], 12.34);
        EXPECT_DOUBLE_EQ(m->t_list()[1], 0.01);
        EXPECT_NE(rig.last_row().find("12.34"), std::string::npos) << rig.last_row();
        EXPECT_TRUE(rig.display_shows("12.34"));
    }
    struct FirstPeak {
        double curve_peak;
        std::optional<std::string> peak_text;
        const char* actual;
        const char* max_line;
    } fp[] = {
        {11.2, "8.5", "8.5  cNm|", "MAX PEAK: 11.20 cNm|#d00000"},
        {9.9, "8.5", "8.5  cNm|", "MAX PEAK: 9.90 cNm|#ffffff"},
        {10.0, "8.5", "8.5  cNm|", "MAX PEAK: 10.00 cNm|#ffffff"},
        {9.0, std::nullopt, "4.0  cNm|", "MAX PEAK: 9.00 cNm|#ffffff"},  // no peak text: the latest torque
    };
    for (const FirstPeak& c : fp) {
        AcqRig rig;
        rig.connect();
        rig.receive(start({.id = 0, .screws = 0, .prg_mode = 2, .upper = 100000}));  // 10.0 cNm
        rig.receive(samples(0, {3.0, c.curve_peak, 4.0}));
        if (c.peak_text) rig.receive(peak(*c.peak_text));
        rig.receive(result(0, record(1), true));
        EXPECT_TRUE(rig.display_shows(c.actual)) << c.curve_peak << " " << testing::PrintToString(rig.display_texts());
        EXPECT_EQ(rig.display_line("MAX PEAK"), c.max_line) << c.curve_peak;
        // The curve stays as measured.
        EXPECT_DOUBLE_EQ(rig.live().find_measure(0)->get_max_yval(), c.curve_peak);
    }
    {  // track: READY with 0, whatever the verdict
        AcqRig rig;
        rig.receive(start({.id = 0, .screws = 0, .prg_mode = 1}));
        rig.receive(samples(0, {3.0, 4.0}));
        rig.receive(peak("4.0"));
        rig.receive(result(0, record(1, false), true));
        EXPECT_TRUE(rig.display_shows("0  cNm|")) << testing::PrintToString(rig.display_texts());
        EXPECT_EQ(rig.table()._permanent_rows.size(), 1u);
    }
}

TEST(GuiAcquisition, PeakTextServesOneResultOnly) {
    AcqRig rig;
    rig.tightening(0, 1, "12.34");
    EXPECT_NE(rig.last_row().find("12.34"), std::string::npos);
    rig.tightening(1, 2, std::nullopt);
    EXPECT_EQ(rig.last_row().find("12.34"), std::string::npos) << rig.last_row();
    EXPECT_NE(rig.last_row().find("150"), std::string::npos) << "the unit's own actual torque: " << rig.last_row();
    // A peak-text message without its text stores nothing.
    rig.receive(Message(QCode_e::TQ_MAX_AS_STR));
    EXPECT_FALSE(rig.gui->_tq_max_as_str);
}

TEST(GuiAcquisition, AutoPasteTypesOnlyAPlainNumber) {
    struct Case {
        int mode;
        std::string text;
        std::vector<RecordingKeystrokes::Typed> typed;
    } cases[] = {
        {1, "12.34", {{"12.34", false}}},
        {2, "12.34", {{"12.34", true}}},
        {2, " -3,5 ", {{" -3,5 ", true}}},
        {0, "12.34", {}},
        {3, "12.34", {}},
        {1, "12.34; rm -rf", {}},
        {2, "1e5", {}},
        {1, "123456789012345678901", {}},
    };
    for (const Case& c : cases) {
        AcqRig rig;
        rig.gui->_autopaste_mode = c.mode;
        CaptureStdout out;
        rig.receive(peak(c.text));
        EXPECT_EQ(rig.keys.typed, c.typed) << c.mode << " '" << c.text << "'";
        EXPECT_EQ(rig.gui->_tq_max_as_str, c.text);
        const bool refused = (c.mode == 1 || c.mode == 2) && c.typed.empty();
        EXPECT_EQ(out.text().find("nothing typed") != std::string::npos, refused) << c.text;
    }
}

TEST(GuiAcquisition, ProgramResetRemovesTheCurrentRunAndAnswers) {
    AcqRig rig;
    rig.connect();
    rig.tightening(0, 1);
    rig.tightening(1, 2);
    rig.tightening(0, 1);  // second report
    rig.tightening(1, 2);
    rig.tightening(2, 3);
    ASSERT_EQ(rig.live().m_trackers.size(), 2u);
    rig.receive(Message(QCode_e::RESET_PRG_FROM_UNIT));
    EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_EQ(rig.live().m_trackers.size(), 1u);
    EXPECT_EQ(rig.live().measures().size(), 2u);
    EXPECT_EQ(rig.table()._permanent_rows.size(), 2u);
    EXPECT_EQ(rig.table()._last_n, 0) << "one down per removed row";
    EXPECT_EQ(rig.table().cbox_prg.call({"cget", "-values"}).to_list().size(), 1u);
    EXPECT_TRUE(rig.live().is_hidden_until_new_measure());
    EXPECT_TRUE(rig.display_shows("0.0  cNm|")) << testing::PrintToString(rig.display_texts());
    // A tightening under way in a report without result goes with it.
    rig.next_id = 2;
    rig.receive(start({.id = 2, .screws = 0}));
    rig.receive(Message(QCode_e::RESET_PRG_FROM_UNIT));
    EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_EQ(rig.live().measures().size(), 2u);
    EXPECT_EQ(rig.live().m_trackers.size(), 1u);

    // Nothing to remove, or a removal that fails: still answered.
    AcqRig empty;
    empty.receive(Message(QCode_e::RESET_PRG_FROM_UNIT));
    EXPECT_EQ(empty.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    AcqRig broken;
    broken.tightening(0, 1);
    broken.live().m_trackers.back()->_l_idx = 3;  // claims more rows than the table has
    CaptureStdout out;
    broken.receive(Message(QCode_e::RESET_PRG_FROM_UNIT));
    EXPECT_EQ(broken.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_NE(out.text().find("_qcode_reset_prg exception: "), std::string::npos) << out.text();
}

TEST(GuiAcquisition, ScrewResetWithdrawsTheLastResult) {
    AcqRig rig;
    rig.tightening(0, 1);
    rig.tightening(1, 2);
    rig.tightening(2, 3);
    TableData recalculated = record(2);
    recalculated.set_datafield_value(recalculated.id_max, 42.0, true);
    rig.receive(make_message(QCode_e::RESET_SCREW_FROM_UNIT, recalculated));
    EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_EQ(rig.table()._permanent_rows.size(), 2u);
    EXPECT_EQ(rig.live().measures().size(), 2u);
    EXPECT_EQ(rig.live().find_measure(2), nullptr);
    EXPECT_EQ(rig.live().m_trackers.back()->_l_idx, 2);
    EXPECT_DOUBLE_EQ(rig.live().m_trackers.back()->get_data().get_datafield_real(recalculated.id_max, true), 42.0);
    EXPECT_DOUBLE_EQ(rig.table()._table_data.get_datafield_real(recalculated.id_max, true), 42.0);

    AcqRig one;
    one.tightening(0, 1);
    one.receive(make_message(QCode_e::RESET_SCREW_FROM_UNIT, record(0)));
    EXPECT_EQ(one.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_TRUE(one.live().m_trackers.empty());
    EXPECT_TRUE(one.table()._permanent_rows.empty());

    AcqRig fr;
    fr.tightening(0, 1);
    fr.receive(start({.id = 1, .ttm = 0}));
    fr.receive(make_message(QCode_e::RESET_SCREW_FROM_UNIT, recalculated));
    EXPECT_EQ(fr.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_EQ(fr.table()._permanent_rows.size(), 1u) << "free run withdraws nothing";
    EXPECT_DOUBLE_EQ(fr.table()._table_data.get_datafield_real(recalculated.id_max, true), 42.0);

    AcqRig bad;  // no record in the message
    CaptureStdout out;
    bad.receive(Message(QCode_e::RESET_SCREW_FROM_UNIT));
    EXPECT_EQ(bad.sent_codes(), std::vector<std::string>{"RESET_DONE"});
    EXPECT_NE(out.text().find("_qcode_reset_screw exception: "), std::string::npos);
}

TEST(GuiAcquisition, ATighteningWithoutResultLosesNothingAfterIt) {
    AcqRig rig;
    rig.tightening(0, 1);
    rig.receive(start({.id = 1, .screws = 1}));  // its result never comes
    rig.receive(samples(1, {9.0, 9.5}));
    rig.next_id = 2;
    rig.tightening(1, 2, "3.0", {1.0, 3.0});
    ASSERT_EQ(rig.table()._permanent_rows.size(), 2u);
    EXPECT_EQ(rig.table()._permanent_rows[1].first, 2);
    EXPECT_DOUBLE_EQ(rig.live().find_measure(2)->get_max_yval(), 3.0);
    // The same id announced again starts a curve afresh; the one without a
    // result stays where it was, so the measures keep their tightenings' order.
    rig.receive(start({.id = 1, .screws = 2}));
    EXPECT_EQ(rig.live().current_measure()->sample_cnt(), 0);
    EXPECT_EQ(rig.live().get_curr_measure_id(), 3);
    EXPECT_EQ(rig.live().find_measure(1)->sample_cnt(), 2);
    // Announced again while it is the last one, it starts that curve afresh.
    rig.receive(start({.id = 3, .screws = 2}));
    rig.receive(samples(3, {4.0}));
    rig.receive(start({.id = 3, .screws = 2}));
    EXPECT_EQ(rig.live().find_measure(3)->sample_cnt(), 0);
    EXPECT_EQ(rig.live().measures().size(), 4u);
}

TEST(GuiAcquisition, NoRowsCurveIsReplacedOrExtendedByALaterTightening) {
    // Report A: two results (worker ids 0 and 1). Then something happens, and
    // the worker numbers the next tightenings as it would after it.
    struct Case {
        const char* name;
        std::function<void(AcqRig&)> between;
        std::vector<std::int64_t> next_ids;
    };
    const auto open_b = [](AcqRig& r) {
        r.receive(start({.id = 2, .screws = 0}));
        r.receive(samples(2, {55.0, 56.0}));
    };
    const std::vector<Case> cases = {
        {"a program reset before the new report's first result: back to A's first id",
         [&](AcqRig& r) {
             open_b(r);
             r.receive(Message(QCode_e::RESET_PRG_FROM_UNIT));
         },
         {0, 1}},
        {"a screw reset while the new report is still empty: one back",
         [&](AcqRig& r) {
             open_b(r);
             r.receive(make_message(QCode_e::RESET_SCREW_FROM_UNIT, record(2)));
         },
         {1, 2}},
        {"a late batch for a row's id", [](AcqRig& r) { r.receive(samples(1, {99.0})); }, {2}},
        {"a second result for a row's id", [](AcqRig& r) { r.receive(result(1, record(3))); }, {2}},
        {"ids handed out again with nothing in between", [](AcqRig&) {}, {0, 1, 2}},
        {"the last row's id announced again", [](AcqRig&) {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcqRig rig;
        std::vector<std::vector<double>> curves;  // of each row, in row order
        const auto tighten = [&](std::int64_t id, std::int64_t screws) {
            const std::vector<double> curve = {10.0 * static_cast<double>(curves.size() + 1),
                                               0.5 + static_cast<double>(id)};
            rig.receive(start({.id = id, .screws = screws}));
            rig.receive(samples(id, curve));
            rig.receive(result(id, record(screws + 1), screws == 0));
            curves.push_back(curve);
        };
        tighten(0, 0);
        tighten(1, 1);
        {
            CaptureStdout out;
            c.between(rig);
        }
        for (std::size_t k = 0; k < c.next_ids.size(); ++k) tighten(c.next_ids[k], static_cast<std::int64_t>(k));
        rig.live().update_chart();  // the view starts afresh
        rig.live().update_chart();  // and draws the curve

        const auto& rows = rig.table()._permanent_rows;
        ASSERT_EQ(rows.size(), curves.size());
        std::vector<std::int64_t> ids;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto m = rig.live().find_measure(static_cast<int>(rows[r].first));
            ASSERT_TRUE(m) << "row " << r;
            EXPECT_EQ(m->y_list(), curves[r]) << "row " << r;
            ids.push_back(rows[r].first);
        }
        EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end())
            << "every row its own measure, in the order of the tightenings: " << testing::PrintToString(ids);
        // The live view and the display follow the tightening just made.
        EXPECT_EQ(rig.live().line->y(), curves.back());
        EXPECT_EQ(rig.live().get_actual_value(), curves.back().back());
    }
}

// A unit that keeps streaming after its result floods the output with one
// line per batch no more: each run of dropped batches of one id says so once.
TEST(GuiAcquisition, LateBatchesAreReportedOncePerRun) {
    AcqRig rig;
    rig.receive(start({.id = 0, .screws = 0}));
    rig.receive(samples(0, {10.0}));
    rig.receive(result(0, record(1), true));
    CaptureStdout out;
    for (int k = 0; k < 1000; ++k) rig.receive(samples(0, {1.0, 2.0}));
    rig.receive(start({.id = 1, .screws = 1}));
    rig.receive(samples(1, {3.0}));
    rig.receive(samples(0, {4.0}));  // a new run of late batches
    rig.receive(samples(0, {5.0}));
    const std::string& text = out.text();
    const std::string line = "samples of measure 0 belong to no tightening under way, dropped\n";
    std::size_t count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << text;
    EXPECT_EQ(rig.live().find_measure(0)->y_list(), std::vector<double>{10.0});
    EXPECT_EQ(rig.live().find_measure(1)->y_list(), std::vector<double>{3.0});
}

TEST(GuiAcquisition, SamplesKeepEveryDigitInTheDisplayUnitUpToTheTimeseriesFile) {
    AcqRig rig;
    rig.receive(start({.id = 0, .screws = 0, .unit = Units_e::NM}));
    rig.receive(samples(0, {16.054, 1234.567}));
    rig.receive(result(0, record(1), true));
    rig.live().update_chart();
    rig.live().update_chart();
    EXPECT_EQ(rig.live().find_measure(0)->y_list(), (std::vector<double>{0.16054, 12.34567}));
    EXPECT_EQ(rig.live().get_actual_value(), 12.35) << "texts keep two decimals";
    const std::string path = (test_dir() / "precision_series.csv").string();
    rig.dialogs.paths = {path};
    invoke("Reports", "Save last report's timeseries");
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("\r\nTorque,0.16054,12.34567\r\n"), std::string::npos) << file;
    std::remove(path.c_str());
}

TEST(GuiAcquisition, ComparisonAndReportSelectionCallbacks) {
    AcqRig rig;
    for (int i = 0; i < 10; ++i) rig.tightening(i == 0 || i == 4 || i == 7 ? 0 : 1, i == 0 || i == 4 || i == 7 ? 1 : 2);
    ASSERT_EQ(rig.live().m_trackers.size(), 3u);
    const auto some = rig.gui->get_comparable_measures({{3, "three"}, {-1, "none"}, {99, "none"}});
    ASSERT_TRUE(some);
    ASSERT_EQ(some->size(), 1u);
    EXPECT_EQ((*some)[0].first->id(), 3);
    EXPECT_EQ((*some)[0].second, "three");
    EXPECT_FALSE(rig.gui->get_comparable_measures({{-1, "a"}, {10, "b"}}));

    rig.gui->compare_measures(*some);
    EXPECT_FALSE(rig.gui->popup_compare_measures);
    const auto two = rig.gui->get_comparable_measures({{1, "one"}, {2, "two"}});
    rig.gui->compare_measures(*two);
    ASSERT_TRUE(rig.gui->popup_compare_measures);
    tk::test::pump();

    EXPECT_EQ(rig.gui->_table_get_tracker_cb(-1), nullptr);
    EXPECT_EQ(rig.gui->_table_get_tracker_cb(3), nullptr);
    EXPECT_EQ(rig.gui->_table_get_tracker_cb(1), rig.live().m_trackers[1]);

    rig.table().cbox_prg.call({"current", 1});
    CaptureStdout out;
    const auto picked = rig.gui->_table_prg_selected_cb();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->first, 4);
    EXPECT_EQ(picked->last, 7);
    EXPECT_EQ(out.text(), "_table_prg_selected_cb  tracker 1 first_idx 4, last_idx 7\n");
}

// The results list's menu reaches the main window's timeseries export: the
// picked row's curve is written where the operator says.
TEST(GuiAcquisition, ResultsMenuExportsThePickedRowsCurve) {
    AcqRig rig;
    ScratchDir dir;
    rig.tightening(0, 1, "2.5", {1.0, 2.0, 3.0});
    rig.tightening(1, 2, "4.5", {4.0, 5.0, 4.5});
    const tk::Widget list = rig.table()._table;
    list.call({"selection", "clear", 0, "end"});
    list.call({"selection", "set", 1});
    tk::event_generate(list, "<<ListboxSelect>>");
    tk::event_generate(list, "<ButtonPress-3>", {"-x", 4, "-y", 4, "-rootx", 30, "-rooty", 40});
    tk::test::pump();
    ASSERT_TRUE(rig.table().popup_compare);
    const tk::Widget menu = rig.table().popup_compare->_menu;
    std::optional<int> entry;
    for (int i = 0; i <= menu.call({"index", "end"}).to_int(); ++i)
        if (menu.call({"entrycget", i, "-label"}).str() == "Export timeseries") entry = i;
    ASSERT_TRUE(entry) << "the menu offers the export";
    const std::string path = (dir.path / "picked.csv").string();
    rig.dialogs.paths.push_back(path);
    menu.call({"invoke", *entry});
    menu.call({"unpost"});
    const std::vector<DialogCall> asked = rig.dialogs.of_kind(DLG_SAVE_FILE);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Save timeseries CSV");
    EXPECT_EQ(boxes(rig.dialogs).back(), "Save timeseries|Timeseries successfully saved!");
    std::ifstream in(path);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find("4.5"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("3.0"), std::string::npos) << "only the picked row's curve: " << csv;
}

}  // namespace

// The queue's bound is about a second of the window's work. A pass of a few
// messages with one slow among them (a large batch here; in a flood, the
// first write of a fresh page of memory) says little about the cost of the
// next hundred thousand: the bound must not collapse under the messages
// already waiting.
TEST(GuiAcquisition, OneSlowMessageDoesNotCollapseTheQueueBound) {
    AcqRig rig;
    rig.receive(start({.id = 0, .ttm = Gui::GLOBAL_MODE_FREERUN}));
    constexpr int FLOOD = 50000;
    for (int b = 0; b < FLOOD; ++b) rig.put_samples(10);
    const auto start = std::chrono::steady_clock::now();
    while (!rig.g_queue.empty()) rig.gui->process();
    const auto per_message = (std::chrono::steady_clock::now() - start) / FLOOD;
    const std::size_t before = rig.g_queue.bound();
    ASSERT_GT(before, Gui::QUEUE_BOUND_MIN) << "the flood measured the cost";
    for (int b = 0; b < 15; ++b) rig.put_samples(10);
    // The sixteenth message takes about a whole pass's time, in whatever
    // build: as many samples as that many ordinary messages carry.
    const auto as_many = Gui::PASS_TIME_BUDGET / std::max(per_message, std::chrono::steady_clock::duration{1});
    rig.put_samples(static_cast<int>(std::clamp<std::int64_t>(10 * as_many, 1000, 5000000)));
    rig.gui->process();
    ASSERT_TRUE(rig.g_queue.empty()) << "one pass took them all";
    EXPECT_GE(rig.g_queue.bound(), before / 4) << "bound before: " << before;
    EXPECT_EQ(rig.live().only_one_measure().sample_cnt(), static_cast<int>(rig.last_sample));
}

// A box the operator answers late holds up the pass that showed it, and the
// pass's messages look seconds dear each. However dear they look, the bound
// leaves room for a worker's pass: below that the worker would keep the
// unit's data back for good.
TEST(GuiAcquisition, ABoxHeldInAPassLeavesTheWorkerRoomForItsNextPass) {
    AcqRig rig;
    rig.receive(start({.id = 0, .ttm = Gui::GLOBAL_MODE_FREERUN}));
    // Enough messages measured before for the held pass to count, however
    // the passes split them.
    for (int b = 0; b < 20; ++b) rig.put_samples(10);
    while (!rig.g_queue.empty()) rig.gui->process();
    rig.dialogs.on_call = [](const DialogCall&) { std::this_thread::sleep_for(std::chrono::seconds(3)); };
    rig.receive(Message(QCode_e::UPLOAD_FORBIDDEN));
    ASSERT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Error|Upload forbidden!"});
    EXPECT_TRUE(rig.g_queue.has_room(PASS_MESSAGES_MAX)) << "bound: " << rig.g_queue.bound();
}

TEST(GuiAcquisition, AFloodIsTakenOverSeveralPassesInOrder) {
    // Far more batches than one pass may take: each pass stops after its
    // time and leaves the rest, so the window answers its events between.
    constexpr int BATCHES = 100000;
    AcqRig rig;
    rig.receive(start({.id = 0, .ttm = Gui::GLOBAL_MODE_FREERUN}));
    for (int b = 0; b < BATCHES; ++b) rig.put_samples(10);
    rig.gui->process();
    const std::size_t left = rig.g_queue.qsize();
    EXPECT_GT(left, 0u) << "one pass took the whole flood";
    EXPECT_LT(left, static_cast<std::size_t>(BATCHES)) << "a pass takes at least one message";
    const std::size_t bound = rig.g_queue.bound();
    EXPECT_GE(bound, Gui::QUEUE_BOUND_MIN) << "the pass sets the bound from what it measured";
    EXPECT_LE(bound, Gui::QUEUE_BOUND_MAX);
    int passes = 1;
    while (!rig.g_queue.empty() && passes < BATCHES) {
        rig.gui->process();
        ++passes;
    }
    const Measure& m = rig.live().only_one_measure();
    ASSERT_EQ(m.sample_cnt(), BATCHES * 10);
    for (int i = 0; i < m.sample_cnt(); i += 9973) EXPECT_EQ(m.x_list()[static_cast<std::size_t>(i)], i + 1) << i;
    EXPECT_EQ(m.x_list().back(), BATCHES * 10);
}
