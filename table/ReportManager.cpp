/*
 * Builds a workbook in memory, one sheet per report, and hands the finished bytes to
 * files::replace_file as the last step, so an error while a sheet is built leaves the target file
 * untouched. Each sheet is laid out from top to bottom: every block returns the first row below
 * it, and the next block starts from that. The statistics block must come before the result lines
 * and charts, because it fills the member stats, whose unit and average they use. Rows are shared
 * by all reports, and each report takes its own slice by position.
 */
#include "table/ReportManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "chart/MeasureTracker.h"
#include "files/ReplaceFile.h"
#include "records/Latin1.h"
#include "records/NumFormat.h"
#include "records/SettingsData.h"
#include "records/TableData.h"
#include "records/Units.h"
#include "table/ResultRow.h"
#include "table/XlsxBook.h"

namespace {

// Places of the layout that do not follow from the blocks above them.
constexpr int TITLE_FIRST_ROW = 1;
// The title is one merged block over rows 1 to 3 and columns 1 to 6; the information block starts
// three rows below its last row.
constexpr int TITLE_LAST_ROW = 3;
constexpr int FIRST_COL = 1;
constexpr int LAST_COL = 6;
// Both deviation columns are written by _append_rows and read again by the charts, so the two must
// agree on these numbers.
constexpr int DEV_TARGET_COL = 4;
constexpr int DEV_AVG_COL = 5;
constexpr int TIME_COL = 2;
constexpr int ACTUAL_COL = 3;
// These counts size the arrays of lines and also give the row after each block, so a new line
// needs its count raised here.
constexpr int INFO_LINES = 5;
constexpr int STATS_LINES = 15;
// The charts stand at fixed places right of the table (G30 and G48), whatever
// the number of results.
constexpr int CHART_ANCHOR_COL = 7;
// With the present line counts the table's header also lands on row 30: information in rows 6 to
// 10, statistics in 13 to 27, then two rows further on from row 28.
constexpr int DEV_TARGET_CHART_ROW = 30;
constexpr int DEV_AVG_CHART_ROW = 48;
// The charts' line: 5000 EMU, 12700 EMU to the point.
constexpr double CHART_LINE_WIDTH_PT = 5000.0 / 12700.0;
constexpr std::uint32_t CHART_COLOR = 0xFF0000;

// A title that another sheet already bears takes the number one above the
// highest that directly follows it among the titles, or 1: three reports of
// program 7 are PROGRAM 7 REPORT, PROGRAM 7 REPORT1 and PROGRAM 7 REPORT2.
std::string unique_title(const std::string& wanted, const std::vector<std::string>& taken) {
    // Names are compared by the workbook's own rule for equal sheet names, not byte by byte, so a
    // title is replaced whenever the book would see a clash.
    if (std::ranges::none_of(taken, [&](const std::string& t) { return xlsx::same_sheet_name(t, wanted); })) {
        return wanted;
    }
    std::uint64_t highest = 0;
    for (const std::string& t : taken) {
        // A title no longer than the wanted one has no number after it. The wanted title itself
        // therefore counts as 0, and the first duplicate gets 1.
        if (t.size() <= wanted.size() || !xlsx::same_sheet_name(std::string_view(t).substr(0, wanted.size()), wanted)) {
            continue;
        }
        const std::string_view digits = std::string_view(t).substr(wanted.size());
        std::uint64_t n = 0;
        const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The whole rest must be a number that fits: "REPORT12" counts as 12, while "REPORT 2",
        // "REPORT2b" or an overflowing number is passed over.
        if (err == std::errc{} && end == digits.data() + digits.size()) {
            highest = std::max(highest, n);
        }
    }
    return wanted + std::to_string(highest + 1);
}

// A stored number cut toward zero, held inside the integer range.
std::int64_t truncated(double v) {
    // NaN would pass through std::clamp unchanged, and casting it to an integer is undefined
    // behaviour.
    if (std::isnan(v)) {
        return 0;
    }
    // The lower limit, -2^63, is exact as a double. The integer maximum is not: it would round up
    // to 2^63, which no longer fits the cast, hence the literal below.
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = 9223372036854774784.0;  // the largest double below 2^63
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), lo, hi));
}

// Fractions are cut before the range check: 2.9 gives 2 and -0.5 gives 0, while 7 or -1 gives
// UNKNOWN. For UNKNOWN, convert_from_to hands torques back unconverted and unrounded.
int unit_code(double v) {
    const std::int64_t u = truncated(v);
    return u >= 0 && u <= units::UNKNOWN ? static_cast<int>(u) : units::UNKNOWN;
}

// An unknown unit gives an empty text, which the captions test for so that they can leave the unit
// out.
std::string unit_text(int unit) { return get_unit_as_str(unit).value_or(""); }

// Without a fill the cell keeps no background colour; border and centring are common to all cells
// styled here.
xlsx::Style cell_style(std::optional<std::uint32_t> fill, double font_size = ReportManager::CELLS_FONT_SIZE) {
    return {.fill = fill,
            .font = std::string(ReportManager::CELLS_FONT_NAME),
            .font_size = font_size,
            .border = true,
            .centred = true};
}

// Turns an unreadable row into a ReportError that quotes its text. The exception ends the whole
// export, in export_all for the other reports as well.
ResultRowPieces read_row(const ReportRow& row) {
    std::optional<ResultRowPieces> pieces = read_result_row(row.second);
    if (!pieces) {
        throw ReportError("a result row does not read: \"" + row.second + "\"");
    }
    return std::move(*pieces);
}

// A field can be missing although the row itself was read; what names that field in the message.
double row_number(const ReportRow& row, const std::optional<double>& value, std::string_view what) {
    if (!value) {
        throw ReportError("the " + std::string(what) + " of a result row is not a number: \"" + row.second + "\"");
    }
    return *value;
}

// The pairs of rows at the report's positions; positions beyond the list are
// simply absent.
std::span<const ReportRow> report_rows(std::int64_t from, std::int64_t to, std::span<const ReportRow> rows) {
    // The second clamp starts at first, so the length is never negative. With 5 rows, positions 3
    // to 9 give the last two rows, and 4 to 2 give an empty span.
    const auto size = static_cast<std::int64_t>(rows.size());
    const std::int64_t first = std::clamp<std::int64_t>(from, 0, size);
    const std::int64_t last = std::clamp<std::int64_t>(to, first, size);
    return rows.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
}

}  // namespace

// What a sheet reads of one report, taken from its tracker once: its program,
// the positions of its results among all rows (last excluded), its latest
// result record and the tool/part texts (Latin-1, as records hold them).
struct ReportManager::ReportSource {
    std::string prgnum;
    std::int64_t first = 0;
    std::int64_t last = 0;
    // Points into the tracker and is not owned, so the tracker has to outlive this struct.
    const TableData* data = nullptr;
    std::string tool_model;
    std::string tool_serial;
};

// A null tracker is an error here and not skipped. A report without a program number gets an empty
// one, which leaves two spaces in its sheet title.
ReportManager::ReportSource ReportManager::source_of(const std::shared_ptr<MeasureTracker>& m_tracker) {
    if (!m_tracker) {
        throw ReportError("a report is missing from the list of reports");
    }
    const auto [first, last] = m_tracker->get_boundaries();
    const std::optional<int> prgnum = m_tracker->get_prgnum();
    return {.prgnum = prgnum ? format_int(*prgnum) : std::string(),
            .first = first,
            .last = last,
            .data = &m_tracker->get_data(),
            .tool_model = m_tracker->get_tool_model(),
            .tool_serial = m_tracker->get_tool_serial()};
}

bool ReportManager::export_single_report(const std::string& export_path, std::int64_t report_idx,
                                         std::span<const std::shared_ptr<MeasureTracker>> m_trackers,
                                         const SettingsData& sets_data, std::span<const ReportRow> rows) {
    // The index is checked before it is cast to size_t, where a negative value would turn into a
    // huge position.
    if (export_path.empty() || report_idx < 0 || report_idx >= static_cast<std::int64_t>(m_trackers.size())) {
        return false;
    }
    const ReportSource report = source_of(m_trackers[static_cast<std::size_t>(report_idx)]);
    // Checked before any sheet is built. export_all has no such check and lets an empty report
    // through with title and information only. The message counts reports from 1, the index from
    // 0.
    if (report_rows(report.first, report.last, rows).empty()) {
        throw ReportError("report " + std::to_string(report_idx + 1) + " (program " + report.prgnum +
                          ") has no result yet: there is nothing to save");
    }
    xlsx::Book book;
    _single_group_export(book, report, rows, time_stamp(), sets_data);
    save(book, export_path);
    return true;
}

bool ReportManager::export_all(const std::string& export_path,
                               std::span<const std::shared_ptr<MeasureTracker>> m_trackers,
                               const SettingsData& sets_data, std::span<const ReportRow> rows) {
    if (export_path.empty()) {
        return false;
    }
    xlsx::Book book;
    // Taken once, so that all sheets of the file bear the same time even if the minute changes
    // during the export.
    const std::string stamp = time_stamp();
    for (const auto& m_tracker : m_trackers) {
        _single_group_export(book, source_of(m_tracker), rows, stamp, sets_data);
    }
    // An Excel workbook needs at least one sheet to open.
    if (m_trackers.empty()) {
        book.add_sheet("Sheet");
    }
    save(book, export_path);
    return true;
}

// The text takes 16 characters for a four-digit year, well within the buffer. strftime returns the
// length without the terminating zero, and that length bounds the string.
std::string ReportManager::time_stamp() const {
    const std::tm now = _clock.local_now();
    std::array<char, 64> buf{};
    const std::size_t n = std::strftime(buf.data(), buf.size(), "%Y-%m-%d %H:%M", &now);
    return std::string(buf.data(), n);
}

// book.close() is evaluated before replace_file is entered, so an exception while the workbook is
// put together cannot touch the existing file.
void ReportManager::save(xlsx::Book& book, const std::string& export_path) const {
    files::replace_file(export_path, book.close());
}

void ReportManager::_single_group_export(xlsx::Book& book, const ReportSource& m_tracker,
                                         std::span<const ReportRow> rows, const std::string& tstamp_str,
                                         const SettingsData& sets_data) {
    // Collected anew for every sheet, because each one added before takes a title away from the
    // next.
    std::vector<std::string> taken;
    for (const auto& sheet : book.sheets()) {
        taken.push_back(sheet->name());
    }
    const std::string title = unique_title("PROGRAM " + m_tracker.prgnum + " REPORT", taken);
    xlsx::Sheet& sheet = book.add_sheet(title);
    const std::span<const ReportRow> own_rows = report_rows(m_tracker.first, m_tracker.last, rows);

    _create_stats_title(sheet, sheet.name(), TITLE_FIRST_ROW, TITLE_LAST_ROW, FIRST_COL, LAST_COL, TITLE_BG_COLOR);
    // Starts at row 6 and returns 11. The statistics then start at 13, as each + 2 below leaves
    // one blank row between blocks.
    const int info_end = _create_info_cells(sheet, TITLE_LAST_ROW + 3, FIRST_COL, HEADER_BG_COLOR, tstamp_str,
                                            sets_data, m_tracker);
    if (own_rows.empty()) {
        // No result to take a target from: the sheet still names the report.
        return;
    }
    // The first result supplies the TARGET and MODE lines for the whole sheet; the deviations
    // further down use each row's own target.
    const ResultRowPieces first = read_row(own_rows.front());
    const double target = row_number(own_rows.front(), first.target, "target");
    if (m_tracker.data == nullptr) {
        throw ReportError("report of program " + m_tracker.prgnum + " has no result record");
    }
    // Fills stats, so it has to run before _create_rows_header, _append_rows and the second chart.
    // A report without rows returned earlier and leaves stats as the previous sheet set them.
    const int stats_end =
        _create_stats_header(sheet, info_end + 2, HEADER_BG_COLOR, *m_tracker.data, target, first.mode);
    const int header_row = stats_end + 2;
    _create_rows_header(sheet, header_row, HEADER_BG_COLOR);
    // rows_end is the row after the last result: three results below header row 30 fill rows 31 to
    // 33 and give 34.
    const int rows_end = _append_rows(sheet, header_row + 1, own_rows);
    _draw_singlecol_chart(sheet, header_row + 1, rows_end, DEV_TARGET_COL, "Dev Target [%]", DEV_TARGET_CHART_ROW,
                          CHART_ANCHOR_COL);
    const std::string avg_unit = unit_text(stats.unit);
    _draw_singlecol_chart(sheet, header_row + 1, rows_end, DEV_AVG_COL,
                          avg_unit.empty() ? "Dev Avg" : "Dev Avg " + avg_unit, DEV_AVG_CHART_ROW, CHART_ANCHOR_COL);
}

void ReportManager::_create_stats_title(xlsx::Sheet& curr_sheet, const std::string& title, int start_row,
                                        int end_row, int start_col, int end_col, std::uint32_t stats_title_bg) {
    curr_sheet.column_width(start_col, end_col, COLS_WIDTH);
    // No font of its own: the title shows in the workbook's default font.
    curr_sheet.merge(start_row, start_col, end_row, end_col, title,
                     {.fill = stats_title_bg, .border = true, .centred = true});
}

// Each value is merged over two columns beside its caption. The texts are held in Latin-1 and are
// converted to UTF-8 before they reach the sheet.
int ReportManager::_create_info_cells(xlsx::Sheet& curr_sheet, int start_row, int start_col, std::uint32_t header_bg,
                                      const std::string& tstamp_string, const SettingsData& sets_data,
                                      const ReportSource& m_tracker) {
    const std::array<std::pair<std::string_view, std::string>, INFO_LINES> lines = {{
        {"Date/Time", tstamp_string},
        {"Transd. Model", latin1_to_utf8(sets_data.get_datafield_text(sets_data.id_td_modelstring))},
        {"Transd. Serial", latin1_to_utf8(sets_data.get_datafield_text(sets_data.id_td_serial))},
        {"Tool/Part Model", latin1_to_utf8(m_tracker.tool_model)},
        {"Tool/Part Serial", latin1_to_utf8(m_tracker.tool_serial)},
    }};
    int row = start_row;
    for (const auto& [caption, value] : lines) {
        curr_sheet.text(row, start_col, caption, cell_style(header_bg));
        curr_sheet.merge(row, start_col + 1, row, start_col + 2, value, cell_style(std::nullopt));
        ++row;
    }
    return start_row + INFO_LINES;
}

int ReportManager::_create_stats_header(xlsx::Sheet& curr_sheet, int start_row, std::uint32_t lbls_bg,
                                        const TableData& stats_data, double tq_target, const std::string& mode_str) {
    const TableData& d = stats_data;
    // All reads first: a record that does not read leaves the statistics as they were.
    ReportStats s;
    // The unit must be read before the first torque call, because the lambda below captures s by
    // reference and converts to whatever s.unit holds at that moment.
    s.ok = d.get_datafield_real(d.id_ok);
    s.nok = d.get_datafield_real(d.id_nok);
    s.unit = unit_code(d.get_datafield_real(d.id_unit));
    const auto torque = [&](int id) { return convert_from_to(units::CNM, s.unit, d.get_datafield_real(id, true)); };
    s.max_val = torque(d.id_max);
    s.min_val = torque(d.id_min);
    s.usl = torque(d.id_usl);
    s.lsl = torque(d.id_lsl);
    s.avg = torque(d.id_avg);
    // Tolerance, capability indices and screws are not torques, so they skip the unit conversion
    // and its rounding to two decimals.
    s.tol = d.get_datafield_real(d.id_tol, true);
    s.cm = d.get_datafield_real(d.id_cm, true);
    s.cmk = d.get_datafield_real(d.id_cmk, true);
    s.spread = torque(d.id_spread);
    s.std = torque(d.id_std);
    s.screws = d.get_datafield_real(d.id_screws, true);
    stats = s;

    // Follows both counts: 10 good and 2 bad results of 12 screws read "10/12" and "2/12".
    const std::string screws_text = "/" + format_int(truncated(s.screws));
    struct Line {
        std::string_view caption;
        double number = 0;
        std::optional<std::string> text{};
        std::optional<std::uint32_t> value_fill{};
    };
    // A line with a text is written as text even when that text is empty, as for an unknown unit;
    // its number 0 is then not used. The order here is the order on the sheet.
    const std::array<Line, STATS_LINES> lines = {{
        {"TARGET", tq_target},
        {"TOL [%]", s.tol},
        {"UNIT", 0, unit_text(s.unit)},
        {"MODE", 0, mode_str},
        {"OK", 0, format_int(truncated(s.ok)) + screws_text, CELLS_OK_BG_COLOR},
        {"NOK", 0, format_int(truncated(s.nok)) + screws_text, CELLS_NOK_BG_COLOR},
        {"MAX", s.max_val},
        {"MIN", s.min_val},
        {"USL", s.usl},
        {"LSL", s.lsl},
        {"AVG", s.avg},
        {"CM", s.cm},
        {"CMK", s.cmk},
        {"SPREAD", s.spread},
        {"STD", s.std},
    }};
    int row = start_row;
    for (const Line& line : lines) {
        // The OK and NOK lines colour the caption like the value; the other captions take the
        // header colour and their values stay without a fill.
        curr_sheet.text(row, 1, line.caption, cell_style(line.value_fill.value_or(lbls_bg)));
        const xlsx::Style value_style = cell_style(line.value_fill);
        if (line.text) {
            curr_sheet.text(row, 2, *line.text, value_style);
        } else {
            curr_sheet.number(row, 2, line.number, value_style);
        }
        ++row;
    }
    return start_row + STATS_LINES;
}

// Takes the unit from stats, so the caption matches the average that _append_rows subtracts.
void ReportManager::_create_rows_header(xlsx::Sheet& curr_sheet, int start_row, std::uint32_t header_bg) {
    const std::string unit = unit_text(stats.unit);
    const std::array<std::string, LAST_COL> captions = {
        "N", "TIME", "ACTUAL", "DEV TARGET [%]", unit.empty() ? "DEV AVG" : "DEV AVG [" + unit + "]", "RESULT"};
    for (int i = 0; i < LAST_COL; ++i) {
        curr_sheet.text(start_row, FIRST_COL + i, captions[static_cast<std::size_t>(i)], cell_style(header_bg));
    }
    // Comes after _create_stats_title, which gave all six columns the common width; only the
    // ACTUAL column is set again.
    curr_sheet.column_width(ACTUAL_COL, ACTUAL_COL, ACTUAL_COL_WIDTH);
}

// The deviation from the average relies on stats.avg of this same report. A row that does not read
// throws midway, and since saving comes later the half-filled sheet never reaches the file.
int ReportManager::_append_rows(xlsx::Sheet& curr_sheet, int start_row, std::span<const ReportRow> rows) {
    int row = start_row;
    for (const ReportRow& pair : rows) {
        const ResultRowPieces p = read_row(pair);
        const std::optional<std::int64_t> number = parse_int(p.number);
        if (!number) {
            throw ReportError("the number of a result row does not read: \"" + pair.second + "\"");
        }
        const double t = row_number(pair, p.target, "target");
        const double a = row_number(pair, p.actual, "actual torque");
        // A deviation in percent of a zero target has no value: its cell stays empty.
        const double dev_target = t == 0 ? std::numeric_limits<double>::quiet_NaN()
                                         : round_decimals((a - t) * 100.0 / t, 2);
        // Only the exact text "NOK" is coloured as bad; any other result text takes the OK colour.
        const std::uint32_t fill = p.result == "NOK" ? CELLS_NOK_BG_COLOR : CELLS_OK_BG_COLOR;
        const xlsx::Style style = cell_style(fill);
        curr_sheet.number(row, 1, static_cast<double>(*number), style);
        // The time is set two points smaller than the other cells.
        curr_sheet.text(row, TIME_COL, p.date_time, cell_style(fill, CELLS_FONT_SIZE - 2));
        curr_sheet.number(row, ACTUAL_COL, round_decimals(a, 2), style);
        curr_sheet.number(row, DEV_TARGET_COL, dev_target, style);
        // The average was already rounded when its unit is known, and the difference is rounded
        // again: 2.53 against 2.5 gives 0.03.
        curr_sheet.number(row, DEV_AVG_COL, round_decimals(a - stats.avg, 2), style);
        curr_sheet.text(row, LAST_COL, p.result, style);
        ++row;
    }
    return start_row + static_cast<int>(rows.size());
}

// end_row is the row after the data, while the chart wants the last row included, hence the - 1.
// Rows 31 and 34 plot 31 to 33. The caller draws only when there is at least one result, so the
// range is never reversed.
void ReportManager::_draw_singlecol_chart(xlsx::Sheet& curr_sheet, int start_row, int end_row, int col,
                                          const std::string& y_title, int anchor_row, int anchor_col) {
    curr_sheet.line_chart({.column = col,
                           .first_row = start_row,
                           .last_row = end_row - 1,
                           .anchor_row = anchor_row,
                           .anchor_col = anchor_col,
                           .y_title = y_title,
                           .x_title = {},
                           .style = 14,
                           .color = CHART_COLOR,
                           .line_width_pt = CHART_LINE_WIDTH_PT});
}
