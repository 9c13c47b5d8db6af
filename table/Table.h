#pragma once
// The results panel of the "Report & Stats" tab: report selector, statistics
// header, tool/part block and one coloured text line per result.
//
//   Table table(tab_frame, 0, 0);               // clock defaults to SystemClock()
//   table.set_get_measures_to_compare_cb(...);  // and the other five set_..._cb, once
//   // every torque-target result, in this order:
//   table.set_header(record);                   // shows it and keeps its own copy in _table_data
//   table.track_last_measure(measure);          // the row carries measure.id()
//   table._table_data.set_datafield_value(table._table_data.id_actual, peak);  // when the unit sent it as text
//   table.insert_row(first_of_group, /*skip_tq_actual_coversion=*/true);
//   // reports (entry k of the selector is the live chart's tracker k):
//   table.append_prg(prgnum);  table.remove_last_prg();  table.remove_last_row();  table.clean();
//   table._permanent_rows;     // (measure id, row text) of every result since the last clean
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/Clock.h"
#include "chart/MeasureTracker.h"
#include "records/TableData.h"
#include "table/Comparables.h"
#include "table/GuiTablePopup.h"
#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"

// Index of the header's text variables in Table::_textvars.
enum class HeaderValue_e : int {
    PROGRAM = 0,
    SCREWS_OK = 1,
    SCREWS_NOK = 2,
    SCREWS_TOTAL = 3,
    MAX = 4,
    MIN = 5,
    USL = 6,
    LSL = 7,
    AVG = 8,
    TOL = 9,
    CM = 10,
    CMK = 11,
    SPREAD = 12,
    STD = 13,
};

class Table {
public:
    // (measure id, row text): one result as the table keeps it.
    using IdRow = std::pair<std::int64_t, std::string>;
    // The report picked in the selector: its range of result positions
    // (first included, last excluded) and its own result record.
    struct SelectedReport {
        std::int64_t first = 0;
        std::int64_t last = 0;
        TableData record;
    };
    using GetMeasuresCb = std::function<std::optional<ComparableRows>(const std::vector<IdRow>&)>;
    using DrawMeasureCb = std::function<void(const Measure&)>;
    using ReportSelectedCb = std::function<std::optional<SelectedReport>()>;
    // nullptr for an index naming no report.
    using GetTrackerCb = std::function<std::shared_ptr<MeasureTracker>(int idx)>;
    using RowsCb = std::function<void(const ComparableRows&)>;

    struct Callbacks {
        GetMeasuresCb get_measures_to_compare = {};
        RowsCb compare = {};
        RowsCb export_rows = {};
        DrawMeasureCb draw_last_measure_selected = {};
        ReportSelectedCb cboxpr_selected = {};
        GetTrackerCb get_tracker = {};
    };

    static constexpr int DEFAULT_PADX = 2;
    static constexpr int DEFAULT_PADY = 2;
    static constexpr int CHECK_MARGIN = 8;
    static constexpr int COUNT_WIDTH = 4;  // characters of an OK or NOK count: up to 9999
    static constexpr int TOTAL_WIDTH =
        3;  // "/99", the most screws a program has  // between a tool check and the panel's right edge
    static constexpr int STARTING_ROWS = 30;

    Table(const tk::Widget& root, int col, int row, Callbacks callbacks, const Clock& clock = SystemClock());
    Table(const tk::Widget& root, int col, int row) : Table(root, col, row, Callbacks{}) {}
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    // The six callbacks; one not set is skipped.
    void set_get_measures_to_compare_cb(GetMeasuresCb cb) { _get_measures_to_compare_cb = std::move(cb); }
    void set_compare_cb(RowsCb cb) { _compare_cb = std::move(cb); }
    void set_export_cb(RowsCb cb) { _export_cb = std::move(cb); }
    void set_draw_last_measure_selected_cb(DrawMeasureCb cb) { _draw_last_measure_selected_cb = std::move(cb); }
    void set_cboxpr_selecetd_cb(ReportSelectedCb cb) { _cbox_prselected_cb = std::move(cb); }
    void set_get_tracker_cb(GetTrackerCb cb) { _get_tracker_cb = std::move(cb); }

    // --- result rows and report list ---
    // Builds the row of _table_data and adds it; new_prg starts a fresh view.
    // Its number is the OK count plus the NOK count that the header shows.
    // The row is complete before anything changes: a failure (a count cell
    // that is not a whole number, as before the first header; no measure
    // tracked; an actual that is not a number) leaves the table as it was.
    void insert_row(bool new_prg = false, bool skip_tq_actual_coversion = false);
    void track_last_measure(const Measure& measure);
    // Removes the newest result; its line goes too when it is shown. Throws
    // std::logic_error, changing nothing, when there is no result.
    void remove_last_row();
    bool get_rows_windup() const { return _rows_windup; }
    static std::string get_row_default_field_separator();
    // Adds the report entry "PROGRAM <prgnum> - <date> <hh:mm> (#k)" and shows it.
    void append_prg(std::int64_t prgnum);
    // Throws std::logic_error, changing nothing, when there is no entry.
    void remove_last_prg();
    // Shows the rows and statistics of the report picked in the selector.
    void _refill_table();

    // --- statistics header ---
    void set_header(const TableData& table_data);
    void reset_header();
    // Empties rows, list and report list; the header shows zeros.
    void clean();
    void set_header_value(HeaderValue_e hvalue_e, const tk::Obj& val);

    // --- tool/part block ---
    void refresh_tool_info();
    std::shared_ptr<MeasureTracker> _selected_tracker() const;
    void _tool_check_changed();
    void _tool_text_changed();

    // --- view ---
    void _element_selected();
    void _right_mousebtn_cb(const tk::Event& event);
    // The grid's weights give the list the panel's height below the header,
    // so there is nothing left to fit; kept for callers that ask for a fit.
    void _adjust_table_rows() {}

    tk::Widget root;
    tk::Widget container;
    tk::Widget header_container;
    tk::Widget frame_cbox;
    tk::Widget cbox_prg;
    tk::Widget data_container;
    tk::Widget tool_container;
    tk::Widget _table;
    tk::Widget _scrollbar;
    std::vector<tk::Widget> _tool_entries;  // model, serial
    std::vector<tk::Widget> _tool_checks;   // model, serial
    std::unique_ptr<GuiTablePopup> popup_compare;

    TableData _table_data;  // the header's own copy of the record it shows
    std::vector<IdRow> _permanent_rows;
    std::int64_t _last_n = 0;

private:
    void _build_styles() const;
    void _add_texts_lbls();
    void _add_screwvalues_lbls();
    void _add_remaining_values();
    tk::StringVar& _add_value_lbl(int col_ind, int row_ind);
    void _add_tool_info();
    tk::StringVar& _textvar(HeaderValue_e v) { return _textvars[static_cast<std::size_t>(v)]; }
    void _show_lines(std::size_t first, std::size_t last);
    void _set_report_entries();

    const Clock& _clock;
    GetMeasuresCb _get_measures_to_compare_cb;
    RowsCb _compare_cb;
    RowsCb _export_cb;
    DrawMeasureCb _draw_last_measure_selected_cb;
    ReportSelectedCb _cbox_prselected_cb;
    GetTrackerCb _get_tracker_cb;

    std::vector<tk::StringVar> _textvars;  // index = HeaderValue_e
    std::vector<std::string> _report_entries;  // the selector's values

    // Positions in _permanent_rows of the lines shown, line i at item i.
    std::vector<std::size_t> _volatile_rows;
    // The view shows the rows of the current group, so new rows join it.
    bool _view_is_live = true;
    bool _rows_windup = false;
    std::optional<std::int64_t> _last_measure_id;
    std::optional<ComparableRows> _comparables_rows = ComparableRows{};

    bool _tool_loading = false;
    tk::StringVar _textvar_tool_model;
    tk::StringVar _textvar_tool_serial;
    tk::IntVar _boolvar_model_from_unit;
    tk::IntVar _boolvar_serial_from_unit;
    tk::Command _tool_check_cmd;
    std::vector<tk::Command> _bindings;
};
