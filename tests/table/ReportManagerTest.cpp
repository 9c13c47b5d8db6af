/*
 * Exports reports to an .xlsx file in a scratch folder, reads the file back and compares its
 * sheets, cells, styles and charts with expected text. The fixture feeds one record per result
 * both to the row list and to the report's tracker, so a report and its stretch of the shared list
 * agree. A frozen clock makes the time stamps predictable. The failure tests first plant a file
 * with known content and then check that a refused or failed export left it alone. The last test
 * counts open file descriptors over repeated saves.
 */
#include "table/ReportManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "XlsxDump.h"
#include "chart/MeasureTracker.h"
#include "files/ReplaceFile.h"
#include "records/SettingsData.h"
#include "records/TableData.h"
#include "records/Units.h"
#include "table/ResultRow.h"

namespace fs = std::filesystem;

namespace {

// 15 March 2024, 14:07:09 local time, whatever the machine's zone.
FakeClock clock_at() {
    // tm_year counts from 1900 and tm_mon from zero, so 2 is March. A tm_isdst of -1 lets mktime
    // work out daylight saving for the local zone; a fixed value could shift the hour.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return FakeClock(1, std::chrono::system_clock::from_time_t(std::mktime(&t)));
}

// The defaults describe a passing result 2 % above its target (3 / 150), so a test that only needs
// some row can write {}.
struct Result {
    double target_cnm = 150;
    double actual_cnm = 153;
    std::int64_t mode = 0;  // peak
    bool ok = true;
};

// The report's latest record: 3 OK and 1 NOK of 10 screws, torques in cNm
// with the record's factors.
TableData statistics(std::int64_t unit) {
    TableData d;
    // Values go in as raw integers whose scale depends on the field: the maximum 160'000 stands
    // for 160 cNm (1.6 Nm), while the average 1'510'000 stands for 151 cNm (1.51 Nm).
    const auto set = [&](int id, std::int64_t v) { d.set_datafield_value(id, v); };
    set(d.id_ok, 3);
    set(d.id_nok, 1);
    set(d.id_unit, unit);
    set(d.id_max, 160'000);
    set(d.id_min, 140'000);
    set(d.id_usl, 1'650'000);
    set(d.id_lsl, 1'350'000);
    set(d.id_avg, 1'510'000);
    set(d.id_tol, 10);
    set(d.id_cm, 12'345);
    set(d.id_cmk, 9'876);
    set(d.id_spread, 200'000);
    set(d.id_std, 34'560);
    set(d.id_screws, 10);
    return d;
}

class ReportManagerTest : public ::testing::Test {
protected:
    // These two settings are the transducer lines, B7 and B8, of every sheet.
    void SetUp() override {
        sets.set_datafield_value(sets.id_td_modelstring, std::string("TX-20"));
        sets.set_datafield_value(sets.id_td_serial, std::string("A1234"));
    }

    // Appends a report of program prgnum with these results, rows written by
    // the results table's own builder in the record's unit.
    void add_report(int prgnum, const std::vector<Result>& results, std::int64_t unit = units::NM,
                    std::string tool_model = "", std::string tool_serial = "") {
        auto tracker = std::make_shared<MeasureTracker>(prgnum);
        // The tracker starts at the current end of the shared list, so reports must be added in
        // order and rows must not be cleared without clearing reports too.
        tracker->start(static_cast<int>(rows.size()));
        tracker->tool_model_text = std::move(tool_model);
        tracker->tool_serial_text = std::move(tool_serial);
        // Row numbers restart at 1 for each report, while the position stored with a row keeps
        // counting through the whole list.
        std::int64_t n = 0;
        for (const Result& r : results) {
            TableData d = statistics(unit);
            // Target and actual are given in cNm, not as scaled integers: 150 shows as 1.5 in a
            // sheet in Nm.
            d.set_datafield_value(d.id_target, r.target_cnm, true);
            d.set_datafield_value(d.id_actual, r.actual_cnm, true);
            d.set_datafield_value(d.id_mode, r.mode);
            d.set_datafield_value(d.id_result, r.ok);
            rows.emplace_back(static_cast<std::int64_t>(rows.size()), build_result_row(d, ++n, clock).text);
            tracker->update_with_data(d);
        }
        reports.push_back(std::move(tracker));
    }

    // Cut to the minute, "2024-03-15 14:07", as the information block shows it; the result rows
    // carry seconds as well.
    std::string stamp() const {
        const std::tm now = clock.local_now();
        char buf[32];
        return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &now));
    }

    void write_old_file() const { std::ofstream(path) << "old"; }
    // A missing file reads as an empty string, so comparing with "old" proves both that the file
    // is still there and that it was not rewritten.
    std::string file_text() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The order of these members matters: writer is built from clock, dir from scratch and path
    // from dir.
    FakeClock clock = clock_at();
    ReportManager writer{clock};
    SettingsData sets;
    std::vector<ReportRow> rows;
    std::vector<std::shared_ptr<MeasureTracker>> reports;
    ScratchDir scratch;
    fs::path dir = scratch.path;
    std::string path = (dir / "report.xlsx").string();
};

// Cell colours are eight hex digits with the opacity first; a cell without a fill reads back as
// 00000000.
const std::string kCaption = "FF00CED1";
const std::string kOk = "FF138A1B";
const std::string kNok = "FFFC2626";
const std::string kThin = "thin,thin,thin,thin";

TEST_F(ReportManagerTest, SheetLaysOutTitleInformationStatisticsRowsAndCharts) {
    // The tool model is Latin-1 and must arrive in B9 as UTF-8. The serial looks like a formula
    // and must stay text, which the kind "s" of B10 proves.
    add_report(7, {{150, 153}, {150, 149, 0, false}, {150, 150}}, units::NM, "Schl\xfcssel", "=SUM(A1)");
    ASSERT_TRUE(writer.export_single_report(path, 0, reports, sets, rows));

    const XlsxDump book = read_xlsx(path);
    const std::string S = "PROGRAM 7 REPORT";
    ASSERT_EQ(book.sheets, std::vector<std::string>{S});
    EXPECT_EQ(book.merges, (std::set<std::string>{S + "!A1:F3", S + "!B6:C6", S + "!B7:C7", S + "!B8:C8",
                                                  S + "!B9:C9", S + "!B10:C10"}));
    // Only the top-left cell of a merged range carries a style.
    for (const std::string coord : {"B1", "F3", "A3", "C6", "C10"}) {
        EXPECT_FALSE(book.styled.contains(S + "!" + coord)) << coord;
    }
    for (const std::string coord : {"A1", "B6", "B10"}) {
        EXPECT_TRUE(book.styled.contains(S + "!" + coord)) << coord;
    }
    const XlsxCell title = book.cell(S, "A1");
    EXPECT_EQ(title.value + "|" + title.fill + "|" + title.border + "|" + title.h_align + title.v_align,
              S + "|" + kCaption + "|" + kThin + "|centercenter");

    // Caption fill, value kind and text of every written cell below the title.
    struct Expect {
        std::string coord, kind, value, fill;
    };
    // Row 31: (153 - 150) / 150 is 2 %, and 1.53 - 1.51 is 0.02 Nm. Row 32: (149 - 150) / 150
    // rounds to -0.67 %. The counts 3/10 and 1/10 come from the record, not from the three rows,
    // of which two are OK. STD is 3.456 cNm, so 0.03456 Nm, shown as 0.03, while B24 and B25 keep
    // four decimals.
    const std::vector<Expect> cells = {
        {"A6", "s", "Date/Time", kCaption},
        {"B6", "s", stamp(), "00000000"},
        {"A7", "s", "Transd. Model", kCaption},
        {"B7", "s", "TX-20", "00000000"},
        {"B8", "s", "A1234", "00000000"},
        {"A9", "s", "Tool/Part Model", kCaption},
        {"B9", "s", "Schl\xc3\xbcssel", "00000000"},
        {"A10", "s", "Tool/Part Serial", kCaption},
        {"B10", "s", "=SUM(A1)", "00000000"},
        {"A13", "s", "TARGET", kCaption},
        {"B13", "n", "1.5", "00000000"},
        {"B14", "n", "10", "00000000"},
        {"B15", "s", "Nm", "00000000"},
        {"B16", "s", " PEAK", "00000000"},
        {"A17", "s", "OK", kOk},
        {"B17", "s", "3/10", kOk},
        {"A18", "s", "NOK", kNok},
        {"B18", "s", "1/10", kNok},
        {"B19", "n", "1.6", "00000000"},
        {"B20", "n", "1.4", "00000000"},
        {"B21", "n", "1.65", "00000000"},
        {"B22", "n", "1.35", "00000000"},
        {"A23", "s", "AVG", kCaption},
        {"B23", "n", "1.51", "00000000"},
        {"B24", "n", "1.2345", "00000000"},
        {"B25", "n", "0.9876", "00000000"},
        {"B26", "n", "0.2", "00000000"},
        {"A27", "s", "STD", kCaption},
        {"B27", "n", "0.03", "00000000"},
        {"A30", "s", "N", kCaption},
        {"D30", "s", "DEV TARGET [%]", kCaption},
        {"E30", "s", "DEV AVG [Nm]", kCaption},
        {"F30", "s", "RESULT", kCaption},
        {"A31", "n", "1", kOk},
        {"B31", "s", "2024-03-15 14:07:09", kOk},
        {"C31", "n", "1.53", kOk},
        {"D31", "n", "2", kOk},
        {"E31", "n", "0.02", kOk},
        {"F31", "s", "OK", kOk},
        {"D32", "n", "-0.67", kNok},
        {"E32", "n", "-0.02", kNok},
        {"F32", "s", "NOK", kNok},
        {"A33", "n", "3", kOk},
        {"D33", "n", "0", kOk},
    };
    for (const Expect& e : cells) {
        const XlsxCell c = book.cell(S, e.coord);
        EXPECT_EQ(c.kind + "|" + c.value + "|" + c.fill, e.kind + "|" + e.value + "|" + e.fill) << e.coord;
    }
    // Every styled cell below the title: Calibri, thin border, centred; TIME in 9 points.
    std::vector<std::string> written = book.coords(S);
    // Information is five lines of two cells, statistics fifteen lines of two and the results
    // three rows of six. A merged range counts once, by its top-left cell.
    EXPECT_EQ(written.size(), 1u + 10u + 30u + 6u + 18u) << "title, information, statistics, header, rows";
    for (const std::string& coord : written) {
        const XlsxCell c = book.cell(S, coord);
        // The TIME cells are B31 to B33; the prefix also matches the header B30, which keeps the
        // normal size. With ten or more rows the column would run past B39 and this test would
        // need another condition.
        const bool time = coord.starts_with("B3") && coord != "B30";
        EXPECT_EQ(c.font + " " + c.size + " " + c.bold, time ? "Calibri 9.0 0" : "Calibri 11.0 0") << coord;
        EXPECT_EQ(c.border + " " + c.h_align + c.v_align, kThin + " centercenter") << coord;
    }
    for (const std::string col : {"A", "B", "D", "E", "F"}) {
        EXPECT_DOUBLE_EQ(book.widths.at(S + "!" + col), 15.5703125) << "14.84 with Excel's padding";
    }
    // With digits 7 pixels wide and 5 pixels of padding, 10.6 characters take 79 whole pixels, and
    // 79 / 7 cut down to 1/256 is 11.28515625.
    EXPECT_DOUBLE_EQ(book.widths.at(S + "!C"), 11.28515625) << "10.6 with Excel's padding";
    EXPECT_TRUE(book.heights.empty());

    // The order is fixed: the deviation from the target (column D) comes first, then the deviation
    // from the average (column E). Both ranges end at the last result row.
    ASSERT_EQ(book.charts.at(S).size(), 2u);
    const XlsxChart& dev_target = book.charts.at(S)[0];
    const XlsxChart& dev_avg = book.charts.at(S)[1];
    EXPECT_EQ(dev_target.anchor + " " + dev_target.values + " " + dev_target.y_title,
              "G30 '" + S + "'!$D$31:$D$33 Dev Target [%]");
    EXPECT_EQ(dev_avg.anchor + " " + dev_avg.values + " " + dev_avg.y_title, "G48 '" + S + "'!$E$31:$E$33 Dev Avg Nm");
    // The leading empty field is the x axis title, which must be absent; "01" is the legend value
    // followed by the smoothing value.
    for (const XlsxChart& c : book.charts.at(S)) {
        EXPECT_EQ(c.x_title + "|" + c.legend + c.smooth + "|" + c.marker + " " + c.marker_fill + " " + c.marker_line +
                      "|" + c.line_colour,
                  "|01|circle FF0000 FF0000|FF0000");
    }
    EXPECT_EQ(book.chart_styles, (std::vector<std::string>{"14", "14"}));
}

TEST_F(ReportManagerTest, EveryReportGetsItsOwnUniquelyTitledSheet) {
    // The three reports hold one, two and one rows, so they start at positions 0, 1 and 3 of the
    // shared list.
    add_report(7, {{}}, units::NM, "tool A", "sn A");
    add_report(7, {{}, {}}, units::NM, "tool B", "sn B");
    add_report(12, {{}}, units::NM, "tool C", "sn C");
    // The last report names the tool the unit sent (Latin-1) and reaches past the rows.
    reports[2]->tool_model_from_unit = true;
    // The text ends at the zero byte, so the "x" after it must not show up, and the unit's name
    // replaces "tool C".
    reports[2]->get_data().set_datafield_value(reports[2]->get_data().id_prg_descr, Bytes{'M', 0xe9, 'c', 'a', 0, 'x'});
    reports[2]->_l_idx += 2;
    ASSERT_TRUE(writer.export_all(path, reports, sets, rows));

    const XlsxDump book = read_xlsx(path);
    // Sheet names must be unique within a workbook, so the second report of program 7 gets a
    // number appended.
    const std::vector<std::string> titles = {"PROGRAM 7 REPORT", "PROGRAM 7 REPORT1", "PROGRAM 12 REPORT"};
    ASSERT_EQ(book.sheets, titles);
    // The literal is split because "c" and "a" are hex digits and would otherwise be read as part
    // of the \xa9 escape.
    const std::vector<std::string> tools = {"tool A", "tool B", "M\xc3\xa9" "ca"};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string& S = titles[i];
        EXPECT_EQ(book.cell(S, "A1").value, S);
        EXPECT_EQ(book.cell(S, "B6").value, stamp()) << S;
        EXPECT_EQ(book.cell(S, "B7").value, "TX-20") << S;
        EXPECT_EQ(book.cell(S, "B9").value, tools[i]) << S;
    }
    // The second report's rows are its own: positions 1 and 2 of the list.
    EXPECT_EQ(book.cell(titles[1], "A32").value, "2");
    // The cell below the last row is empty: the row of the third report, next in the shared list,
    // does not leak into this sheet.
    EXPECT_EQ(book.cell(titles[1], "A33").value, "");
    EXPECT_EQ(book.charts.at(titles[1])[0].values, "'PROGRAM 7 REPORT1'!$D$31:$D$32");
    // The range stops at the one row that exists, although the report claims two more, and a
    // single row gives a plain cell reference.
    EXPECT_EQ(book.charts.at(titles[2])[0].values, "'PROGRAM 12 REPORT'!$D$31");
}

TEST_F(ReportManagerTest, NothingToWriteIsToldApartFromAWrittenFile) {
    add_report(7, {{}});
    write_old_file();
    struct Case {
        const char* name;
        std::string path;
        std::int64_t idx;
    };
    // With one report in the list only index 0 is valid. These cases return false instead of
    // throwing and must not touch the file.
    for (const Case& c : std::vector<Case>{{"empty path", "", 0}, {"negative index", path, -1}, {"past the end", path, 1}}) {
        EXPECT_FALSE(writer.export_single_report(c.path, c.idx, reports, sets, rows)) << c.name;
    }
    EXPECT_FALSE(writer.export_all("", reports, sets, rows));
    EXPECT_EQ(file_text(), "old");

    // An empty list of reports is not a refusal: the old file is replaced by a workbook with one
    // blank sheet.
    ASSERT_TRUE(writer.export_all(path, {}, sets, rows));
    const XlsxDump book = read_xlsx(path);
    EXPECT_EQ(book.sheets, std::vector<std::string>{"Sheet"});
    EXPECT_TRUE(book.coords("Sheet").empty());
}

TEST_F(ReportManagerTest, AReportWithoutResultsFailsAloneButNotSaveAll) {
    add_report(7, {{}});
    // This report adds no rows, so the next one starts at the same position, 1.
    add_report(8, {});
    add_report(9, {{}});
    write_old_file();
    // Exporting the empty report by itself is an error, whereas export_all below writes it as a
    // sheet without statistics, rows or charts.
    EXPECT_THROW((void)writer.export_single_report(path, 1, reports, sets, rows), ReportError);
    EXPECT_EQ(file_text(), "old");
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "report.xlsx") << "no temporary file left";

    ASSERT_TRUE(writer.export_all(path, reports, sets, rows));
    const XlsxDump book = read_xlsx(path);
    ASSERT_EQ(book.sheets, (std::vector<std::string>{"PROGRAM 7 REPORT", "PROGRAM 8 REPORT", "PROGRAM 9 REPORT"}));
    const std::vector<std::string> empty = book.coords("PROGRAM 8 REPORT");
    EXPECT_EQ(empty.size(), 11u) << "title and the five information lines only";
    // The coordinates are in text order, where "B10" sorts before "B6", so "B9" is the last one.
    EXPECT_EQ(empty.back(), "B9");
    EXPECT_FALSE(book.charts.contains("PROGRAM 8 REPORT"));
    // Column C is as wide as the others here; in a sheet with result rows it is narrower,
    // 11.28515625.
    EXPECT_DOUBLE_EQ(book.widths.at("PROGRAM 8 REPORT!C"), 15.5703125);
    EXPECT_EQ(book.cell("PROGRAM 9 REPORT", "F31").value, "OK");
}

TEST_F(ReportManagerTest, UnitsZeroTargetsAndTrackRowsFollowTheirReport) {
    struct Case {
        const char* name;
        std::int64_t unit;
        Result result;
        // B15 UNIT, B19 MAX, B23 AVG, E30 caption, then row 31: C, D, E, F and its fill
        std::string unit_text, max, avg, dev_avg_caption, actual, dev_target, dev_avg, result_text, fill, chart_title;
    };
    // In cNm the average is 151, so 153 deviates by 2. A zero target has no percentage, so D31 is
    // empty, while 0.02 - 1.51 still gives -1.49. The track row shows "---" with the OK fill
    // although its result is not ok: (197 - 200) / 200 is -1.5 % and 1.97 - 1.51 is 0.46. Without
    // a unit text the captions lose the unit and its brackets.
    const std::vector<Case> cases = {
        {"cNm rounds too", units::CNM, {150, 153, 0, true}, "cNm", "160", "151", "DEV AVG [cNm]", "153", "2", "2", "OK",
         kOk, "Dev Avg cNm"},
        {"zero target leaves the deviation empty", units::NM, {0, 2, 2, false}, "Nm", "1.6", "1.51", "DEV AVG [Nm]",
         "0.02", "", "-1.49", "NOK", kNok, "Dev Avg Nm"},
        {"track rows take the OK fill", units::NM, {200, 197, 1, false}, "Nm", "1.6", "1.51", "DEV AVG [Nm]", "1.97",
         "-1.5", "0.46", "---", kOk, "Dev Avg Nm"},
        {"unit without text stays in cNm, unrounded", 9, {150, 153, 0, true}, "", "160", "151", "DEV AVG", "153", "2", "2",
         "OK", kOk, "Dev Avg"},
    };
    for (const Case& c : cases) {
        // Both lists are emptied together, since add_report takes a tracker's start from the
        // number of rows.
        rows.clear();
        reports.clear();
        add_report(3, {c.result}, c.unit);
        ASSERT_TRUE(writer.export_single_report(path, 0, reports, sets, rows)) << c.name;
        const XlsxDump book = read_xlsx(path);
        const std::string S = "PROGRAM 3 REPORT";
        const auto v = [&](const char* coord) { return book.cell(S, coord).value; };
        EXPECT_EQ(v("B15") + "|" + v("B19") + "|" + v("B23") + "|" + v("E30"),
                  c.unit_text + "|" + c.max + "|" + c.avg + "|" + c.dev_avg_caption)
            << c.name;
        EXPECT_EQ(v("C31") + "|" + v("D31") + "|" + v("E31") + "|" + v("F31") + "|" + book.cell(S, "D31").fill,
                  c.actual + "|" + c.dev_target + "|" + c.dev_avg + "|" + c.result_text + "|" + c.fill)
            << c.name;
        EXPECT_EQ(book.charts.at(S)[1].y_title, c.chart_title) << c.name;
    }
    // The last report's unit has no text: its statistics stay in cNm, unrounded.
    EXPECT_EQ(writer.stats.unit, units::UNKNOWN);
    // stats still holds the values of the last export, so this check depends on the unit without
    // text being the final case. Rounding to two decimals would have made it 3.46.
    EXPECT_EQ(writer.stats.std, 3.456);
    EXPECT_EQ(writer.stats.cm, 1.2345);
}

TEST_F(ReportManagerTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    add_report(7, {{}, {}});
    write_old_file();
    // Only the second row is damaged, so the export fails after a good first row.
    rows[1].second = "02   garbled";
    EXPECT_THROW((void)writer.export_all(path, reports, sets, rows), ReportError);
    EXPECT_EQ(file_text(), "old");

    // Starting again with an intact row leaves the missing folder as the only cause of the next
    // failure.
    rows.clear();
    reports.clear();
    add_report(7, {{}});
    EXPECT_THROW((void)writer.export_all((dir / "missing" / "r.xlsx").string(), reports, sets, rows),
                 files::WriteError);
    // One entry, the old report, shows that no temporary file stayed behind and that the missing
    // folder was not created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Each save builds its workbook in a file in memory: one left open would hold a
// whole workbook for the life of the program, a save after a save.
TEST_F(ReportManagerTest, SavesLeaveNoFileOpen) {
    // Linux lists a process's open descriptors in this folder. The listing opens one itself, but
    // it does so in both counts, so the comparison holds.
    const auto open_files = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    add_report(7, {{}, {}});
    ASSERT_TRUE(writer.export_all(path, reports, sets, rows));  // whatever stays open for good is open now
    const auto before = open_files();
    const std::string unwritable = (dir / "missing" / "r.xlsx").string();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(writer.export_single_report(path, 0, reports, sets, rows)) << i;
        // Failing saves are mixed in at 0, 5, 10 and 15, because a failure leaves the export by
        // another path that must close its file too.
        if (i % 5 == 0) {
            EXPECT_THROW((void)writer.export_all(unwritable, reports, sets, rows), files::WriteError) << i;
        }
    }
    // One descriptor left open per successful save would raise the count by 20, and one per failed
    // save by 4.
    EXPECT_LE(open_files(), before);
}

}  // namespace
