// Reports menu and the auto-paste switch of the main window: Excel reports
// through the real writer (read back by openpyxl), autosave, timeseries CSV,
// deleting everything, and both menu switches.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/app/GuiRig.h"
#include "tests/table/XlsxDump.h"
#include "tk/Timer.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// A wall clock reading the given local time, whatever the machine's zone.
FakeClock clock_at(int year, int month, int day, int hour, int minute, int second) {
    // The tm fields count years from 1900 and months from 0, so December 2025 is stored as 125 and
    // 11. The -1 leaves it to mktime to decide whether daylight saving applies on that date, so
    // converting back to local time gives the same hour.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return FakeClock(1, std::chrono::system_clock::from_time_t(std::mktime(&t)));
}

// Binary mode keeps the "\r\n" line ends that the CSV comparisons spell out.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The boxes' texts without their second line, which names the file and why.
std::vector<std::string> first_lines(std::vector<std::string> boxes) {
    // A text without a line end stays whole, because find then returns npos and substr takes
    // everything.
    for (std::string& b : boxes) b = b.substr(0, b.find('\n'));
    return boxes;
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make the result
    // comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// The main window with reports built as the acquisition and result handlers
// leave them: measures in the live chart, rows in the results table.
struct ReportsRig {
    // Declared before the rig, which receives its address: members are built in this order and
    // destroyed in reverse, so the clock outlives its user. It stays at one time, which the
    // autosave test relies on for the file name.
    FakeClock clock = clock_at(2025, 12, 1, 9, 5, 3);
    GuiRig rig{&clock};
    ScratchDir scratch;
    // Rows of the current report, not of all of them. It starts again at 0 with each report, gives
    // a row its number and tells which row is the report's first.
    int results_in_report = 0;

    Chart& live() { return *rig.gui->acq_chart_obj; }
    Table& table() { return *rig.gui->table_obj; }

    void open_report(int prgnum) {
        live().keep_measures_history(true);
        // The new tracker is given the number of result rows that exist so far, which is where its
        // own rows will begin. After two results under program 7, a report for program 8 starts at
        // 2.
        live().start_new_tracker(prgnum, false, static_cast<int>(table()._permanent_rows.size()));
        table().append_prg(prgnum);
        results_in_report = 0;
    }
    // One tightening of the current report; with a result it gets its row.
    void tighten(int id, const std::vector<Sample>& samples, bool result = true) {
        // The measure must exist and carry its samples before the rest runs, since its row is
        // linked to it through find_measure below. Ids are chosen by the caller and run on across
        // reports, while row numbers start again.
        live().append_new_measure(id);
        live().save_samples(id, samples);
        // Leaves a curve in the chart with no row in the table, as for a tightening that is still
        // under way or ended without a result.
        if (!result) return;
        TableData d;
        d.set_datafield_value(d.id_ok, std::int64_t{++results_in_report});
        d.set_datafield_value(d.id_unit, std::int64_t{Units_e::CNM});
        d.set_datafield_value(d.id_target, 150.0, true);
        d.set_datafield_value(d.id_actual, 153.0, true);
        d.set_datafield_value(d.id_result, true);
        d.set_datafield_value(d.id_screws, std::int64_t{10});
        table().set_header(d);
        table().track_last_measure(*live().find_measure(id));
        // True for the first row of a report only.
        table().insert_row(results_in_report == 1);
        live().update_curr_tracker_with_data(d, id);
    }
    // Two samples are enough for a curve; the last torque, 153.0, matches the actual value put in
    // the row.
    void tighten(int id, bool result = true) { tighten(id, {{1, 100.0, 0.0}, {2, 153.0, 0.01}}, result); }

    std::string path(const std::string& name) const { return (scratch.path / name).string(); }
    // The operator's answer to the next file dialog.
    void choose(const std::string& p) { rig.dialogs.paths.push_back(p); }
    // The message boxes shown, "title|text" each.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const DialogCall& c : rig.dialogs.of_kind(DLG_MESSAGE)) out.push_back(c.title + "|" + c.message);
        return out;
    }
};

// ---------------------------------------------------------------- Excel reports

TEST(GuiReports, SaveCommandsWriteWorkbooksOrSayWhyNot) {
    struct Case {
        const char* what;
        std::function<void(ReportsRig&)> reports;
        const char* entry;
        bool choose_file;
        std::vector<std::string> sheets;  // of the file written; empty: none written
        std::string box;                  // the last box shown, "" for none
    };
    // Ids 0 and 1 belong to the report for program 7, id 2 to the one for program 8.
    const auto two_reports = [](ReportsRig& r) {
        r.open_report(7);
        r.tighten(0);
        r.tighten(1);
        r.open_report(8);
        r.tighten(2);
    };
    // The report for program 8 is open but has no row. Saving the last report then fails, while
    // saving all reports still writes a sheet for it.
    const auto last_without_result = [](ReportsRig& r) {
        r.open_report(7);
        r.tighten(0);
        r.open_report(8);
    };
    const auto none = [](ReportsRig&) {};
    // With no report the two commands differ: the last report cannot be saved and no file appears,
    // but saving all writes a workbook holding one sheet named "Sheet" and reports success.
    const std::vector<Case> cases = {
        {"last, cancelled", two_reports, "Save last report", false, {}, ""},
        {"all, cancelled", two_reports, "Save all reports", false, {}, ""},
        {"last of two", two_reports, "Save last report", true, {"PROGRAM 8 REPORT"}, "Save report|Report successfully saved!"},
        {"all of two", two_reports, "Save all reports", true, {"PROGRAM 7 REPORT", "PROGRAM 8 REPORT"},
         "Save all reports|Report successfully saved!"},
        {"last, no report", none, "Save last report", true, {}, "Save report|Failed to save the current report!"},
        {"all, no report", none, "Save all reports", true, {"Sheet"}, "Save all reports|Report successfully saved!"},
        {"last, no result yet", last_without_result, "Save last report", true, {},
         "Save report|Failed to save the current report!"},
        {"all, last without result", last_without_result, "Save all reports", true,
         {"PROGRAM 7 REPORT", "PROGRAM 8 REPORT"}, "Save all reports|Report successfully saved!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportsRig r;
        c.reports(r);
        const std::string file = r.path("report.xlsx");
        // Without a queued answer the dialog counts as cancelled, and then neither a box nor a
        // file may follow.
        if (c.choose_file) r.choose(file);
        CaptureStdout out;
        invoke("Reports", c.entry);

        const std::vector<DialogCall> dialogs = r.rig.dialogs.of_kind(DLG_SAVE_FILE);
        // The dialog comes up in every case, even with nothing to save: the reports are examined
        // only after a file was chosen. The timeseries commands do it the other way round.
        ASSERT_EQ(dialogs.size(), 1u);
        const FileDialogOptions& o = dialogs[0].file;
        EXPECT_EQ(o.title, c.entry);
        EXPECT_EQ(o.parent, ".");
        ASSERT_EQ(o.filetypes.size(), 1u);
        // Three fields joined for one comparison: the label "Marvane Report", then ".xlsx" once as
        // the pattern and once as the default extension.
        EXPECT_EQ(o.filetypes[0].label + o.filetypes[0].pattern + o.defaultextension, "Marvane Report.xlsx.xlsx");
        EXPECT_TRUE(o.confirmoverwrite);
        EXPECT_TRUE(o.initialdir.empty() && o.initialfile.empty());

        const std::vector<std::string> msgs = r.shown();
        EXPECT_EQ(msgs.empty() ? "" : first_lines(msgs).back(), c.box);
        // Only a box with more than the expected first line gets here. Its second line has to
        // begin with the chosen file, and the reason follows the colon.
        if (!msgs.empty() && msgs.back() != c.box) {
            EXPECT_TRUE(msgs.back().starts_with(c.box + "\n" + file + ": ")) << msgs.back();
        }
        EXPECT_EQ(fs::exists(file), !c.sheets.empty());
        if (!c.sheets.empty()) {
            EXPECT_EQ(read_xlsx(file).sheets, c.sheets);
        }
        // A failure leaves its reason on one printed line.
        const bool failed = c.box.find("Fail") != std::string::npos;
        EXPECT_EQ(!out.text().empty(), failed) << out.text();
    }
}

TEST(GuiReports, FailedWriteIsReportedAfterOrBeforeItsLineAsEachCommandDoes) {
    ReportsRig r;
    r.open_report(7);
    r.tighten(0);
    // Whether anything was printed before the box, and after it.
    std::vector<std::string> order;
    // Ends the capture when a box appears, notes whether it held anything, and starts a new one.
    // Output is thereby split into before and after the box. The new capture is required, because
    // the loop ends one itself once the command returns. Calls of other kinds are passed over, or
    // the file dialog would split the output too.
    r.rig.dialogs.on_call = [&](const DialogCall& c) {
        if (c.kind != DLG_MESSAGE) return;
        order.push_back("box, printed before: " + std::to_string(!testing::internal::GetCapturedStdout().empty()));
        testing::internal::CaptureStdout();
    };
    const std::string missing = r.path("no/such/folder/report.xlsx");
    for (const char* entry : {"Save last report", "Save all reports"}) {
        r.choose(missing);
        testing::internal::CaptureStdout();
        invoke("Reports", entry);
        order.push_back("printed after: " + std::to_string(!testing::internal::GetCapturedStdout().empty()));
    }
    // Saving the last report shows its box first and prints afterwards; saving all prints first.
    // Either way one of the two halves is empty, so the reason is not printed on both sides of the
    // box.
    EXPECT_EQ(order, (std::vector<std::string>{"box, printed before: 0", "printed after: 1", "box, printed before: 1",
                                               "printed after: 0"}));
    const std::string why = "\n" + missing + ": No such file or directory";
    EXPECT_EQ(r.shown(), (std::vector<std::string>{"Save report|Failed to save the current report!" + why,
                                                   "Save all reports|Operation Failed!" + why}));
    EXPECT_FALSE(fs::exists(missing));
}

// ---------------------------------------------------------------- autosave

TEST(GuiReports, AutosaveSwitchAndExitSaveTheLastReportUnderItsFirstRowsTime) {
    ReportsRig r;
    // Reads the image from the menu entry each time it is called. Comparing its name with the two
    // toggle images tells which state the operator sees.
    const auto picture = [&] {
        return r.rig.gui->report_menu.call({"entrycget", r.rig.gui->report_menu_autosave_entry_idx, "-image"}).str();
    };
    const std::string off = r.rig.gui->off_toggle_img.name(), on = r.rig.gui->on_toggle_img.name();

    // Cancelled: stays off, and closing saves nothing.
    invoke("Reports", "Autosave last report   ");
    EXPECT_EQ(picture(), off);
    EXPECT_FALSE(r.rig.gui->_autosave_path.has_value());
    // A report with a result exists from here on, so the empty folder below is due to the switch
    // being off and not to a lack of data.
    r.open_report(7);
    r.tighten(0);
    r.rig.gui->call_autosave_onclose();
    EXPECT_TRUE(files_in(r.scratch.path).empty());

    // A folder, with or without its closing slash: one separator either way.
    for (const std::string& folder : {r.scratch.path.string(), r.scratch.path.string() + "/"}) {
        SCOPED_TRACE(folder);
        r.rig.dialogs.paths.push_back(folder);
        invoke("Reports", "Autosave last report   ");
        EXPECT_EQ(picture(), on);
        // Requests from earlier passes stay recorded, so the newest one is looked at. The expected
        // text ends in a bar because the initial folder is empty.
        const std::vector<DialogCall> asked = r.rig.dialogs.of_kind(DLG_DIRECTORY);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().title + "|" + asked.back().parent + "|" + asked.back().file.initialdir,
                  "Set auto-save path|.|");

        // A file of the same name is already there. The save must replace it: afterwards there is
        // still one file, and it opens as a workbook, which the text "older" would not. The name
        // is the rig's clock written out, 2025-12-01 09:05:03.
        std::ofstream(r.path("2025-12-01-09-05-03.xlsx")) << "older";
        CaptureStdout out;
        // The rig records the exit code instead of ending the process, so the window can still be
        // used in the next pass.
        invoke("Actions", "Exit");
        EXPECT_EQ(out.text(), "exit\n0 1\n");
        EXPECT_EQ(files_in(r.scratch.path), std::vector<std::string>{"2025-12-01-09-05-03.xlsx"});
        EXPECT_EQ(read_xlsx(r.path("2025-12-01-09-05-03.xlsx")).sheets, std::vector<std::string>{"PROGRAM 7 REPORT"});
        // Clears the folder, so that the next pass cannot succeed on this pass's file.
        fs::remove(r.path("2025-12-01-09-05-03.xlsx"));

        // Off again without a dialog.
        const std::size_t dialogs = r.rig.dialogs.calls.size();
        invoke("Reports", "Autosave last report   ");
        EXPECT_EQ(picture(), off);
        EXPECT_EQ(r.rig.dialogs.calls.size(), dialogs);
        EXPECT_FALSE(r.rig.gui->_autosave_path.has_value());
    }
    // One exit with code 0 for each spelling of the folder.
    EXPECT_EQ(r.rig.exits, (std::vector<int>{0, 0}));
    EXPECT_TRUE(r.shown().empty()) << "autosave shows no box";
}

TEST(GuiReports, AutosaveWithoutAReportOrAResultPrintsWhyAndSavesNothing) {
    struct Case {
        const char* what;
        std::function<void(ReportsRig&)> reports;
        std::string printed_first;  // the first printed line
    };
    // In the second case the earlier report does have a result. It is not saved in place of the
    // last one, and the folder stays empty.
    const std::vector<Case> cases = {
        {"no report", [](ReportsRig&) {}, "no report -1"},
        {"last report without result",
         [](ReportsRig& r) {
             r.open_report(7);
             r.tighten(0);
             r.open_report(8);
             r.tighten(1, false);
         },
         "1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportsRig r;
        c.reports(r);
        r.rig.dialogs.paths.push_back(r.scratch.path.string());
        invoke("Reports", "Autosave last report   ");
        // Capturing starts after the switch is on, so the first line belongs to the autosave
        // itself.
        CaptureStdout out;
        r.rig.gui->call_autosave_onclose();
        const std::string text = out.text();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.printed_first);
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(files_in(r.scratch.path).empty());
        EXPECT_TRUE(r.shown().empty());
    }
}

// ---------------------------------------------------------------- timeseries CSV

TEST(GuiCsv, CurvesGoWithTheRowsThatNameThem) {
    ReportsRig r;
    // Five measures but three rows: ids 0, 2 and 3 have results, 1 and 4 do not. The curves of 1
    // and 4 must not appear in any export.
    r.open_report(7);
    r.tighten(0, {{1, 0.0, 0.0}, {2, 12.5, 0.0015}, {3, 24.87, 0.0123456789}});
    r.tighten(1, {{1, 99.0, 0.0}}, false);  // ended without a result: no row
    r.tighten(2, {{1, 1.0, 0.00005}, {2, 2.0, 1.001}});
    r.open_report(8);
    r.tighten(3, {}, true);  // a result whose curve has no sample
    r.tighten(4, {{1, 5.0, 0.0}}, false);  // under way
    // A reference to the live rows, so the size checked at the end reflects anything an export
    // might have changed.
    const auto& rows = r.table()._permanent_rows;
    ASSERT_EQ(rows.size(), 3u);

    // Times are cut, not rounded, to six decimals: 0.0123456789 becomes 0.012345, where rounding
    // would give 0.012346. Torques are written as they are. The row's own text opens each block.
    const std::string first = rows[0].second + "\r\nTime [s],0.0,0.0015,0.012345\r\nTorque,0.0,12.5,24.87\r\n";
    // The same cut turns 1.001 into 1.000999, because the nearest double lies slightly below
    // 1.001. Very small times come out in exponent form, 0.00005 as 5e-05.
    const std::string second = rows[1].second + "\r\nTime [s],5e-05,1.000999\r\nTorque,1.0,2.0\r\n";
    // A curve without samples keeps both headings, with no comma after them.
    const std::string third = rows[2].second + "\r\nTime [s]\r\nTorque\r\n";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"all reports", [] { invoke("Reports", "Save all reports' timeseries"); }, first + second + third},
        {"last report", [] { invoke("Reports", "Save last report's timeseries"); }, third},
        {"the table's selection, in its order",
         [&] {
             // Rows 1 and 0 are passed in that order, and the file has to follow it instead of
             // sorting by id or by table position.
             r.rig.gui->call_export_measure_csv(
                 {{r.live().find_measure(2), rows[1].second}, {r.live().find_measure(0), rows[0].second}});
         },
         second + first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one rig, so earlier calls are dropped; otherwise the single box and
        // single dialog expected below would be counted together with those before.
        r.rig.dialogs.calls.clear();
        const std::string file = r.path("series.csv");
        r.choose(file);
        c.act();
        EXPECT_EQ(read_text(file), c.file);
        EXPECT_EQ(r.shown(), std::vector<std::string>{"Save timeseries|Timeseries successfully saved!"});
        const std::vector<DialogCall> d = r.rig.dialogs.of_kind(DLG_SAVE_FILE);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].file.title + "|" + d[0].file.parent + "|" + d[0].file.filetypes.at(0).label + "|" +
                      d[0].file.filetypes.at(0).pattern + "|" + d[0].file.defaultextension,
                  "Save timeseries CSV|.|timeseries|.csv|.csv");
        EXPECT_TRUE(d[0].file.confirmoverwrite);
    }
    EXPECT_EQ(rows.size(), 3u) << "an export changes nothing";
    EXPECT_EQ(r.live().measures().size(), 5u);
}

TEST(GuiCsv, NoReportNoResultCancelAndFailedWrite) {
    struct Case {
        const char* what;
        std::function<void(ReportsRig&)> reports;
        const char* entry;
        // Three states: no value means the command gives up before asking, an empty string is a
        // cancelled dialog, and anything else is a name below the scratch folder.
        std::optional<std::string> chosen;  // the dialog's answer; none: no dialog expected
        // An empty string is a file that exists but holds nothing, which differs from having no
        // file.
        std::optional<std::string> file;    // what the file holds afterwards; none: absent
        std::vector<std::string> boxes;
    };
    const auto none = [](ReportsRig&) {};
    // An open report without rows is enough for these commands to go ahead. They write an empty
    // file and report success, and only the complete lack of a report is refused.
    const auto no_result = [](ReportsRig& r) {
        r.open_report(7);
        r.tighten(0, false);
    };
    const auto one = [](ReportsRig& r) {
        r.open_report(7);
        r.tighten(0);
    };
    const std::string failed = "Save timeseries|Failed to save timeseries!";
    const std::string saved = "Save timeseries|Timeseries successfully saved!";
    const std::vector<Case> cases = {
        {"last, no report", none, "Save last report's timeseries", std::nullopt, std::nullopt, {failed}},
        {"all, no report", none, "Save all reports' timeseries", std::nullopt, std::nullopt, {failed}},
        {"last, no result yet", no_result, "Save last report's timeseries", "series.csv", "", {saved}},
        {"all, no result yet", no_result, "Save all reports' timeseries", "series.csv", "", {saved}},
        {"cancelled over an old file", one, "Save all reports' timeseries", "", "old", {}},
        {"folder missing", one, "Save all reports' timeseries", "missing/series.csv", std::nullopt, {failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportsRig r;
        c.reports(r);
        // Without a chosen name the usual one is still looked at, to prove that nothing was
        // written there or that the old file survived the cancelled dialog.
        const std::string file = r.path(c.chosen && !c.chosen->empty() ? *c.chosen : "series.csv");
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the command runs.
        if (c.what == std::string("cancelled over an old file")) std::ofstream(file) << "old";
        if (c.chosen) r.choose(c.chosen->empty() ? "" : file);
        CaptureStdout out;
        invoke("Reports", c.entry);
        EXPECT_EQ(r.rig.dialogs.of_kind(DLG_SAVE_FILE).size(), c.chosen ? 1u : 0u);
        EXPECT_EQ(first_lines(r.shown()), c.boxes);
        // Wrapping the content keeps an absent file apart from an empty one, which comparing plain
        // text would not.
        EXPECT_EQ(fs::exists(file) ? std::optional<std::string>(read_text(file)) : std::nullopt, c.file);
        // Something is printed exactly when the failure box is expected.
        EXPECT_EQ(!out.text().empty(), c.boxes == std::vector<std::string>{failed}) << out.text();
    }
}

// ---------------------------------------------------------------- delete

// The fills of the display's rounded panels.
std::vector<std::string> display_fills(const tk::Widget& frame) {
    // Looks at the canvases directly inside the frame and takes their polygon items. Order follows
    // the children and then the items, so two calls on an unchanged display give equal lists.
    std::vector<std::string> fills;
    for (const tk::Obj& child : tk::call({"winfo", "children", frame}).to_list()) {
        const tk::Widget w(child.str());
        if (tk::winfo("class", w).str() != "Canvas") continue;
        for (const tk::Obj& item : w.call({"find", "all"}).to_list())
            if (w.call({"type", item}).str() == "polygon") fills.push_back(w.call({"itemcget", item, "-fill"}).str());
    }
    return fills;
}

TEST(GuiReports, DeleteAsksThenEmptiesEverythingAndRestartsTheWorkersNumbering) {
    struct Case {
        const char* what;
        bool with_reports;
        Answer_e answer;
    };
    const std::vector<Case> cases = {
        {"answered no", true, ANSWER_NO},
        {"answered yes", true, ANSWER_YES},
        {"yes with no report", false, ANSWER_YES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportsRig r;
        if (c.with_reports) {
            r.open_report(7);
            r.tighten(0);
            r.tighten(1);
        }
        // Puts the display in its OK state first. Without this the reset to the default fill could
        // not be told from a display that was never touched.
        r.rig.gui->actual_display_obj->update({.tq_actual = 153.0, .status = display::OK});
        const std::vector<std::string> ok_fills = display_fills(r.rig.gui->actual_display_frame);
        r.rig.dialogs.answers.push_back(c.answer);
        invoke("Reports", "Delete");

        const std::vector<DialogCall> asked = r.rig.dialogs.of_kind(DLG_YES_NO);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title + "|" + asked[0].message + "|" + asked[0].parent,
                  "Delete All Reports?|All reports will be eliminated. Are you sure you want to proceed?|.");
        const bool deleted = c.answer == ANSWER_YES;
        // Two tightenings were made in the case answered no, so two measures and two rows must
        // survive. The case with no report is answered yes and expects 0 like any other deletion.
        const std::size_t kept = deleted ? 0 : 2;
        EXPECT_EQ(r.live().measures().size(), kept);
        EXPECT_EQ(r.live().m_trackers.size(), deleted ? 0u : 1u);
        EXPECT_EQ(r.table()._permanent_rows.size(), kept);
        // The current id goes back to -1 after deletion; otherwise it is still 1, the second of
        // ids 0 and 1.
        EXPECT_EQ(r.live().get_curr_measure_id(), deleted ? -1 : 1);
        // The numbering message goes out after every yes, even with no report to delete, and never
        // after a no.
        EXPECT_EQ(r.rig.sent_codes(), deleted ? std::vector<std::string>{"WINDUP_MEASURE_ID"}
                                              : std::vector<std::string>{});
        const std::vector<std::string> fills = display_fills(r.rig.gui->actual_display_frame);
        if (deleted) {
            for (const std::string& f : fills) EXPECT_EQ(f, display::COLOR_RECT_DEFAULT);
        } else {
            EXPECT_EQ(fills, ok_fills);
        }
        EXPECT_EQ(r.shown(), std::vector<std::string>{}) << "no box but the question";
    }
}

TEST(GuiReports, AfterDeleteTheSaveCommandsFindNoReport) {
    ReportsRig r;
    r.open_report(7);
    r.tighten(0);
    r.rig.dialogs.answers.push_back(ANSWER_YES);
    invoke("Reports", "Delete");
    // One answer for two commands. Saving the workbook uses it up, while the timeseries command
    // finds no report and stops before opening a dialog. That is also why the second message names
    // no file.
    r.choose(r.path("report.xlsx"));
    CaptureStdout out;
    invoke("Reports", "Save last report");
    invoke("Reports", "Save last report's timeseries");
    EXPECT_EQ(r.shown(), (std::vector<std::string>{
                             "Save report|Failed to save the current report!\n" + r.path("report.xlsx") +
                                 ": no report to save",
                             "Save timeseries|Failed to save timeseries!\nno report to export"}));
    EXPECT_TRUE(files_in(r.scratch.path).empty());
}

// ---------------------------------------------------------------- auto-paste

// Runs `act` on the auto-paste dialog once it is up, while the entry waits;
// polls for as long as the result lives.
struct DialogActor {
    // The pending timer is kept here, so its lifetime is tied to the actor's.
    tk::Timer poll;
    std::function<void()> step;
};
std::unique_ptr<DialogActor> on_autopaste_dialog(std::function<void(const tk::Widget& top)> act) {
    auto actor = std::make_unique<DialogActor>();
    // The step captures this plain pointer to reach its own timer and itself again. It stays valid
    // when the unique_ptr is moved to the caller, because the object on the heap does not move.
    DialogActor* a = actor.get();
    a->step = [a, act = std::move(act)] {
        const tk::Widget top = toplevel_titled("Autopaste mode");
        // Existing is not enough: the window must also be on screen before its buttons are used.
        // Until then the step sets itself up again every 5 ms, and once it has acted it stops.
        if (!top.path().empty() && tk::winfo_int("viewable", top) == 1)
            act(top);
        else
            a->poll = tk::after(5, a->step);
    };
    a->poll = tk::after(5, a->step);
    return actor;
}

// The descendant of w whose class and option match.
tk::Widget descendant(const tk::Widget& w, const std::string& cls, const char* option, const std::string& value) {
    // Searches depth first and returns the first match, or a widget with an empty path if there is
    // none.
    for (const tk::Obj& child : tk::call({"winfo", "children", w}).to_list()) {
        const tk::Widget c(child.str());
        // The class is compared first on purpose: asking a widget for an option its class does not
        // have is an error in Tk.
        if (tk::winfo("class", c).str() == cls && c.cget_str(option) == value) return c;
        if (tk::Widget found = descendant(c, cls, option, value); !found.path().empty()) return found;
    }
    return {};
}

TEST(GuiReports, AutopasteSwitchWalksItsModes) {
    using Act = std::function<void(const tk::Widget&)>;
    const Act ok = [](const tk::Widget& top) { descendant(top, "TButton", "-text", "OK").call({"invoke"}); };
    // Takes its own copy of the OK action, and picks the radio button before confirming because OK
    // closes the dialog.
    const Act second_then_ok = [ok](const tk::Widget& top) {
        descendant(top, "TRadiobutton", "-value", "2").call({"invoke"});
        ok(top);
    };
    const Act close_box = [](const tk::Widget& top) {
        tk::test::request_close(top);
    };
    struct Step {
        const char* what;
        std::optional<Act> dialog;  // none: no dialog may open
        int mode;
        bool on;
    };
    // The steps run in order on one window, each starting from the state the one before left. From
    // off, the entry opens the dialog; from on, it switches off at once. The last step expects
    // mode 1 after mode 2 had been used, so the earlier choice is not remembered.
    const std::vector<Step> steps = {
        {"closed without OK", close_box, 0, false},
        {"opens again, OK keeps the first choice", ok, 1, true},
        {"off without a dialog", std::nullopt, 0, false},
        {"second choice", second_then_ok, 2, true},
        {"off again", std::nullopt, 0, false},
        {"on again starts from the first choice", ok, 1, true},
    };
    GuiRig rig;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bool opened = false;
        // Declared after the flag, so it is destroyed first and its polling cannot touch a flag
        // that is gone. It has to be set up before the entry is invoked, since that call does not
        // return while the dialog is open.
        std::unique_ptr<DialogActor> actor;
        if (s.dialog)
            actor = on_autopaste_dialog([&](const tk::Widget& top) {
                opened = true;
                (*s.dialog)(top);
            });
        invoke("Other", "Autopaste torque value   ");
        tk::test::pump();
        // Covers both directions: a dialog that should open did, and its action ran. For steps
        // without an action, the check below finds any dialog left open.
        EXPECT_EQ(opened, s.dialog.has_value());
        EXPECT_TRUE(toplevel_titled("Autopaste mode").path().empty());
        EXPECT_EQ(rig.gui->_autopaste_mode, s.mode);
        EXPECT_EQ(rig.gui->other_menu.call({"entrycget", rig.gui->other_menu_autopaste_entry_idx, "-image"}).str(),
                  (s.on ? rig.gui->on_toggle_img : rig.gui->off_toggle_img).name());
        // Only the image shows the state; the label keeps its text, trailing spaces included, in
        // both.
        EXPECT_EQ(rig.gui->other_menu.call({"entrycget", 0, "-label"}).str(), "Autopaste torque value   ");
    }
}

}  // namespace
