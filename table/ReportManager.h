#pragma once
// The report writer: saves reports as Excel workbooks, one sheet per report,
// with title, information, statistics, one line per result and two charts of
// the deviations.
//
//     ReportManager writer;                       // the main window keeps one
//     // "Save last report": false when nothing was to be written (no path,
//     // no such report); throws ReportError or files::WriteError on failure.
//     if (!writer.export_single_report(path, std::ssize(chart.m_trackers) - 1, chart.m_trackers,
//                                      settings.data_block, rows)) { ... }   // rows: std::vector<ReportRow>
//     // "Save all reports": a report without results gets its title and
//     // information only, so it never sinks the others.
//     if (writer.export_all(path, chart.m_trackers, settings.data_block, rows)) { ... }
//
// The file is built whole in memory and then replaces `path` through
// files::replace_file: a failed export leaves an existing file as it was, and
// a failed write says why in the system's words ("No space left on device").
// Main thread only, one export at a time (the report statistics below live on
// the writer).
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/Clock.h"

class MeasureTracker;
class SettingsData;
class TableData;
namespace xlsx {
class Book;
class Sheet;
}  // namespace xlsx

// A report that cannot be written as asked (no result to take its target
// from, a result row that does not read).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The results table's rows: (measure id, result-row text), in arrival order.
using ReportRow = std::pair<std::int64_t, std::string>;

// What a sheet's statistics block read of its report, kept for the lines and
// charts below it: counts, torques in the report's unit, the tolerance in
// percent, capability indices and screws as the record holds them. In a
// struct of their own, as a member named std beside std:: would not compile.
struct ReportStats {
    double ok = 0;
    double nok = 0;
    double max_val = 0;
    double min_val = 0;
    double usl = 0;
    double lsl = 0;
    double avg = 0;
    double tol = 0;
    double cm = 0;
    double cmk = 0;
    double spread = 0;
    double std = 0;
    double screws = 0;
    int unit = 0;
};

class ReportManager {
public:
    static constexpr std::string_view CELLS_FONT_NAME = "Calibri";
    static constexpr double CELLS_FONT_SIZE = 11;
    static constexpr std::uint32_t HEADER_BG_COLOR = 0x00ced1;
    static constexpr std::uint32_t TITLE_BG_COLOR = HEADER_BG_COLOR;
    static constexpr std::uint32_t CELLS_OK_BG_COLOR = 0x138a1b;
    static constexpr std::uint32_t CELLS_NOK_BG_COLOR = 0xfc2626;
    static constexpr double COLS_WIDTH = 14.839999999999998;
    static constexpr double ACTUAL_COL_WIDTH = 10.6;

    explicit ReportManager(const Clock& clock = SystemClock()) : _clock(clock) {}

    // Writes one sheet for m_trackers[report_idx]. False, with nothing
    // written, when export_path is empty or report_idx is not a report's
    // position (negative included). Throws ReportError when the report has no
    // result; files::WriteError or xlsx::Error when the file cannot be made.
    [[nodiscard]] bool export_single_report(const std::string& export_path, std::int64_t report_idx,
                                            std::span<const std::shared_ptr<MeasureTracker>> m_trackers,
                                            const SettingsData& sets_data, std::span<const ReportRow> rows);
    // One sheet per report; with none the file holds one empty sheet "Sheet".
    // False, with nothing written, when export_path is empty.
    [[nodiscard]] bool export_all(const std::string& export_path,
                                  std::span<const std::shared_ptr<MeasureTracker>> m_trackers,
                                  const SettingsData& sets_data, std::span<const ReportRow> rows);

    // The report statistics of the last sheet written (all 0 before the first).
    ReportStats stats;

private:
    struct ReportSource;
    static ReportSource source_of(const std::shared_ptr<MeasureTracker>& m_tracker);

    std::string time_stamp() const;
    void save(xlsx::Book& book, const std::string& export_path) const;

    void _single_group_export(xlsx::Book& book, const ReportSource& m_tracker, std::span<const ReportRow> rows,
                              const std::string& tstamp_str, const SettingsData& sets_data);
    void _create_stats_title(xlsx::Sheet& curr_sheet, const std::string& title, int start_row, int end_row,
                             int start_col, int end_col, std::uint32_t stats_title_bg);
    int _create_info_cells(xlsx::Sheet& curr_sheet, int start_row, int start_col, std::uint32_t header_bg,
                           const std::string& tstamp_string, const SettingsData& sets_data,
                           const ReportSource& m_tracker);
    int _create_stats_header(xlsx::Sheet& curr_sheet, int start_row, std::uint32_t lbls_bg,
                             const TableData& stats_data, double tq_target, const std::string& mode_str);
    void _create_rows_header(xlsx::Sheet& curr_sheet, int start_row, std::uint32_t header_bg);
    int _append_rows(xlsx::Sheet& curr_sheet, int start_row, std::span<const ReportRow> rows);
    void _draw_singlecol_chart(xlsx::Sheet& curr_sheet, int start_row, int end_row, int col,
                               const std::string& y_title, int anchor_row, int anchor_col);

    const Clock& _clock;
};
