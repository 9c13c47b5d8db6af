/*
 * Builds and runs a panel with a report selector, a block of statistics, two tool/part fields and
 * a list of result rows. For a new result, set_header keeps the record and fills the cells,
 * track_last_measure keeps the measure's id, and insert_row then joins both with the counts shown
 * in the header. _permanent_rows holds the stored rows, while _volatile_rows holds, for each list
 * line, its index in _permanent_rows; list and index must change together, because selections are
 * resolved through them. Picking a report refills the list with a range of stored rows and loads
 * that report's record into the header. The tool fields edit the tracker of the selected report
 * directly.
 */
#include "table/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "records/Latin1.h"
#include "records/NumFormat.h"
#include "records/Units.h"
#include "table/ResultRow.h"
#include "tk/Call.h"
#include "tk/Functions.h"

namespace {

// A tolerance is a whole percent, held as an integer by the unit's record and
// as a real by a report's copy: both read the same, digits only.
std::string percent_text(const FieldValue& v) {
    // A real 10.0 and an integer 10 both give "10", while 7.5 stays "7.5". The bound lies below
    // 2^53, so the cast to an integer is exact.
    const double x = value_to_real(v);
    if (std::trunc(x) == x && std::fabs(x) < 9.0e15) return format_int(static_cast<std::int64_t>(x));
    return format_real_short(x);
}

// A count or the number of screws: the whole part of the stored number.
std::int64_t whole(const TableData& d, int id) {
    // Truncation goes towards zero, so 4.9 counts as 4. The negated comparison below also refuses
    // NaN, for which a plain "greater or equal" test would be false.
    const double v = std::trunc(d.get_datafield_real(id));
    // Beyond this no count is meaningful, and the cast would be undefined.
    if (!(std::fabs(v) < 9.0e15)) throw FieldKindError("not a count: " + format_real_short(v));
    return static_cast<std::int64_t>(v);
}

// The rounding acts on the stored value; for torques that is before set_header converts them into
// the record's unit.
double rounded(const TableData& d, int id) { return round_decimals(d.get_datafield_real(id, true), 2); }

// While a loading writes the tool widgets, typing traces must not store.
struct LoadingGuard {
    explicit LoadingGuard(bool& flag) : _flag(flag) { _flag = true; }
    // Runs on early returns and exceptions too, so typing is stored again afterwards. It sets
    // false rather than the earlier value, so two guards on one flag must not be nested.
    ~LoadingGuard() { _flag = false; }
    bool& _flag;
};

// A count cell of the header read back; empty before the first record.
std::int64_t header_count(const tk::StringVar& cell, const char* what) {
    const std::string text = cell.get();
    const std::optional<std::int64_t> count = parse_int(text);
    if (!count)
        throw std::invalid_argument(std::string("insert_row: the header's ") + what + " count is not a whole number: \"" +
                                    text + "\"");
    return *count;
}

// In a ttk state call, "!disabled" clears that one flag and leaves the widget's other states
// alone.
const char* state_word(bool enabled) { return enabled ? "!disabled" : "disabled"; }

}  // namespace

Table::Table(const tk::Widget& root_, int col, int row, Callbacks callbacks, const Clock& clock)
    : root(root_),
      _clock(clock),
      _get_measures_to_compare_cb(std::move(callbacks.get_measures_to_compare)),
      _compare_cb(std::move(callbacks.compare)),
      _export_cb(std::move(callbacks.export_rows)),
      _draw_last_measure_selected_cb(std::move(callbacks.draw_last_measure_selected)),
      _cbox_prselected_cb(std::move(callbacks.cboxpr_selected)),
      _get_tracker_cb(std::move(callbacks.get_tracker)) {
    _build_styles();
    // Room for the selector's text, three counts and ten value cells. With the space reserved,
    // adding a variable does not move the earlier ones, so references to them stay valid while the
    // header is built.
    _textvars.reserve(14);

    container = tk::Widget::create(root, "ttk::frame", {"-style", "normal.TFrame"});
    container.grid({"-column", col, "-row", row, "-sticky", "NEWS"});
    container.columnconfigure(0, {"-weight", 1});
    // The list takes every spare pixel below the header.
    container.rowconfigure(1, {"-weight", 1});

    header_container = tk::Widget::create(container, "ttk::frame", {"-style", "header.TFrame"});
    header_container.grid({"-column", 0, "-row", 0, "-columnspan", 2, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    header_container.columnconfigure(0, {"-weight", 1});
    for (int r = 0; r < 3; ++r) header_container.rowconfigure(r, {"-weight", 1});

    _textvars.emplace_back();  // PROGRAM: the selector's text
    frame_cbox = tk::Widget::create(header_container, "ttk::frame", {"-style", "prg_container.TFrame"});
    frame_cbox.grid({"-column", 0, "-row", 0, "-sticky", "NEWS"});
    frame_cbox.columnconfigure(0, {"-weight", 1});
    frame_cbox.rowconfigure(0, {"-weight", 1});
    cbox_prg = tk::Widget::create(frame_cbox, "ttk::combobox",
                                  {"-background", "white", "-foreground", "black", "-font", "Calibri 12",
                                   "-justify", "center", "-state", "readonly", "-style", "prg.TCombobox",
                                   "-textvariable", _textvar(HeaderValue_e::PROGRAM)});
    cbox_prg.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", 2, "-pady", 2});

    data_container = tk::Widget::create(header_container, "ttk::frame");
    data_container.grid({"-column", 0, "-row", 1, "-sticky", "NEWS"});
    for (int r = 0; r < 2; ++r) data_container.rowconfigure(r, {"-weight", 1});
    for (int c = 0; c < 12; ++c) data_container.columnconfigure(c, {"-weight", 1});

    // The order of these calls matters: the counts and then the value cells append their variables
    // to _textvars. _add_tool_info ends with a refresh that queries cbox_prg and calls
    // _get_tracker_cb, so the selector must exist by then, and that callback already runs during
    // construction.
    _add_texts_lbls();
    _add_screwvalues_lbls();
    _add_remaining_values();
    _add_tool_info();

    _table = tk::Widget::create(container, "listbox",
                                {"-font", "Calibri 12", "-height", STARTING_ROWS, "-selectmode", "extended",
                                 "-foreground", "black"});
    _table.grid({"-column", 0, "-row", 1, "-sticky", "NEWS"});
    _scrollbar = tk::Widget::create(container, "ttk::scrollbar",
                                    {"-orient", "vertical", "-command", tk::Obj::list({_table.path(), "yview"})});
    // The two commands work in opposite directions: the scrollbar moves the list through yview,
    // and the list reports its visible part back through set.
    _table.configure({"-yscrollcommand", tk::Obj::list({_scrollbar.path(), "set"})});
    _scrollbar.grid({"-column", 1, "-row", 1, "-sticky", "NS"});

    // The handlers capture this, so they are held in _bindings and dropped by the destructor
    // before the widgets go.
    _bindings.push_back(tk::bind(_table, "<<ListboxSelect>>", [this](const tk::Event&) { _element_selected(); }));
    _bindings.push_back(tk::bind(_table, "<Button-3>", [this](const tk::Event& e) { _right_mousebtn_cb(e); }));
    _bindings.push_back(tk::bind(cbox_prg, "<<ComboboxSelected>>", [this](const tk::Event&) { _refill_table(); }));
}

Table::~Table() {
    // Popup, bindings and traces go before the widgets, so that none of them can call into this
    // object while it is being taken down.
    popup_compare.reset();
    _bindings.clear();
    _textvar_tool_model.clear_traces();
    _textvar_tool_serial.clear_traces();
    try {
        container.destroy();
    } catch (...) {  // Tk already gone: nothing left to take down
    }
}

// Ttk styles belong to the interpreter, not to this panel: another widget that uses one of these
// names changes with them.
void Table::_build_styles() const {
    tk::style_configure("text.TLabel", {"-background", "slategray", "-foreground", "white", "-font", "Calibri 11"});
    tk::style_configure("value.TLabel", {"-background", "white", "-foreground", "black", "-font", "Calibri 11"});
    tk::style_configure("header.TFrame", {"-background", "white"});
    tk::style_configure("normal.TFrame", {"-background", "white"});
    tk::style_configure("prg_container.TFrame", {"-background", "slategray"});
    tk::style_configure("prg.TCombobox", {"-background", "slategray", "-foreground", "white"});
    tk::style_configure("tool.TCheckbutton",
                        {"-background", "white", "-font", "Calibri 11", "-padding", tk::Obj::list({2, 0, 6, 0})});
}

// ---------------------------------------------------------------- header

void Table::_add_texts_lbls() {
    // Each pair fills one caption column, top and bottom: pair i goes to column 2 * i and its
    // values to column 2 * i + 1. MAX and MIN, for example, stand in column 2 with their values in
    // column 3.
    static constexpr const char* captions[6][2] = {{"OK", "NOK"}, {"MAX", "MIN"},   {"USL", "LSL"},
                                                   {"AVG", "TOL"}, {"CM", "CMK"}, {"SPREAD", "STD"}};
    for (int i = 0; i < 6; ++i) {
        const int c = 2 * i;
        // The first column has no left padding, so its captions sit flush with the edge of the
        // block.
        const tk::Obj padx = c == 0 ? tk::Obj::list({0, DEFAULT_PADX}) : tk::Obj(DEFAULT_PADX);
        for (int r = 0; r < 2; ++r) {
            auto lbl = tk::Widget::create(data_container, "ttk::label",
                                          {"-style", "text.TLabel", "-anchor", "center", "-text", captions[i][r]});
            lbl.grid({"-column", c, "-row", r, "-sticky", "NEWS", "-padx", padx, "-pady", DEFAULT_PADY});
        }
    }
}

void Table::_add_screwvalues_lbls() {
    _textvars.emplace_back();  // SCREWS_OK
    _textvars.emplace_back();  // SCREWS_NOK
    _textvars.emplace_back();  // SCREWS_TOTAL
    // Both rows show the same SCREWS_TOTAL variable, so one write updates the two. The count is
    // right-aligned and the total left-aligned, which makes them read as one text such as "5/20".
    const std::pair<HeaderValue_e, const char*> counts[] = {{HeaderValue_e::SCREWS_OK, "green"},
                                                            {HeaderValue_e::SCREWS_NOK, "red"}};
    for (int r = 0; r < 2; ++r) {
        auto frame = tk::Widget::create(data_container, "ttk::frame", {"-style", "header.TFrame"});
        frame.grid({"-column", 1, "-row", r, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
        frame.rowconfigure(0, {"-weight", 1});
        frame.columnconfigure(0, {"-weight", 1});
        frame.columnconfigure(1, {"-weight", 1});
        // Widths of their own: the cells are empty until the first result,
        // and the window must not widen when it comes.
        auto count = tk::Widget::create(frame, "ttk::label",
                                        {"-style", "value.TLabel", "-anchor", "e", "-foreground", counts[r].second,
                                         "-width", COUNT_WIDTH, "-textvariable", _textvar(counts[r].first)});
        count.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
        auto total = tk::Widget::create(frame, "ttk::label",
                                        {"-style", "value.TLabel", "-anchor", "w", "-width", TOTAL_WIDTH,
                                         "-textvariable", _textvar(HeaderValue_e::SCREWS_TOTAL)});
        total.grid({"-column", 1, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    }
}

void Table::_add_remaining_values() {
    // Goes column by column, top cell before bottom cell, so the variables are created as MAX,
    // MIN, USL, LSL, AVG, TOL, CM, CMK, SPREAD, STD. That matches the caption pairs from the
    // second one on.
    for (int c = 3; c <= 11; c += 2) {
        _add_value_lbl(c, 0);
        _add_value_lbl(c, 1);
    }
}

// Appends the next variable and ties a label to it; which value the cell stands for follows from
// the order of the calls alone.
tk::StringVar& Table::_add_value_lbl(int col_ind, int row_ind) {
    tk::StringVar& var = _textvars.emplace_back();
    auto lbl = tk::Widget::create(data_container, "ttk::label",
                                  {"-style", "value.TLabel", "-anchor", "center", "-width", 6, "-textvariable", var});
    lbl.grid({"-column", col_ind, "-row", row_ind, "-sticky", "NEWS", "-padx", DEFAULT_PADX, "-pady",
              DEFAULT_PADY});
    return var;
}

void Table::set_header(const TableData& table_data) {
    // Every value is read before anything is shown or kept.
    const std::int64_t ok = whole(table_data, table_data.id_ok);
    const std::int64_t nok = whole(table_data, table_data.id_nok);
    // The order here must be that of torque_cells below, since the two arrays are paired by index.
    double torques[] = {rounded(table_data, table_data.id_max),    rounded(table_data, table_data.id_min),
                        rounded(table_data, table_data.id_usl),    rounded(table_data, table_data.id_lsl),
                        rounded(table_data, table_data.id_avg),    rounded(table_data, table_data.id_spread),
                        rounded(table_data, table_data.id_std)};
    const std::string tol = percent_text(table_data.get_datafield_value(table_data.id_tol));
    const double cm = rounded(table_data, table_data.id_cm);
    const double cmk = rounded(table_data, table_data.id_cmk);
    const std::int64_t screws = whole(table_data, table_data.id_screws);
    const auto unit = static_cast<int>(table_data.get_datafield_int(table_data.id_unit));
    // Just the seven torques are converted. The tolerance is a percentage, and cm and cmk are
    // shown as stored.
    if (unit != units::CNM)
        for (double& v : torques) v = convert_from_to(units::CNM, unit, v);

    // insert_row builds its row from this copy, so the header has to be set for a result before
    // its row is inserted.
    _table_data = table_data;
    using H = HeaderValue_e;
    _textvar(H::SCREWS_TOTAL).set("/" + format_int(screws));
    _textvar(H::SCREWS_OK).set(format_int(ok));
    _textvar(H::SCREWS_NOK).set(format_int(nok));
    const H torque_cells[] = {H::MAX, H::MIN, H::USL, H::LSL, H::AVG, H::SPREAD, H::STD};
    for (std::size_t i = 0; i < std::size(torque_cells); ++i) _textvar(torque_cells[i]).set(format_real_short(torques[i]));
    _textvar(H::TOL).set(tol);
    _textvar(H::CM).set(format_real_short(cm));
    _textvar(H::CMK).set(format_real_short(cmk));
    // The selected report may have changed along with the record, so the tool fields are loaded
    // again.
    refresh_tool_info();
}

// Shows the values of a default-constructed record and also makes that record the source of the
// next row.
void Table::reset_header() { set_header(TableData()); }

// Empties rows, list and selector and zeroes the cells. _table_data, _last_n and _last_measure_id
// keep their values, so the kept record is still the one from the last set_header.
void Table::clean() {
    _volatile_rows.clear();
    _permanent_rows.clear();
    _view_is_live = true;
    _table.call({"delete", 0, "end"});
    _report_entries.clear();
    _set_report_entries();
    using H = HeaderValue_e;
    _textvar(H::PROGRAM).set("");
    _textvar(H::SCREWS_TOTAL).set("/0");
    // Zeros and not blanks: insert_row parses the two count cells and throws on an empty one.
    for (H v : {H::SCREWS_OK, H::SCREWS_NOK, H::MAX, H::MIN, H::USL, H::LSL, H::AVG, H::TOL, H::CM, H::CMK,
                H::SPREAD, H::STD})
        _textvar(v).set("0");
    refresh_tool_info();
}

// Changes one cell without touching _table_data. Writing SCREWS_OK or SCREWS_NOK still has an
// effect on rows, as insert_row takes its number from those cells.
void Table::set_header_value(HeaderValue_e hvalue_e, const tk::Obj& val) {
    switch (hvalue_e) {
    case HeaderValue_e::PROGRAM:
        // This text is not one of the selector's entries, so until an entry is set again the
        // combobox reports index -1 as its current one.
        _textvar(hvalue_e).set("PROGRAM " + val.str() + " STATS");
        break;
    case HeaderValue_e::SCREWS_TOTAL:
        _textvar(hvalue_e).set("/" + val.str());
        break;
    default:
        _textvar(hvalue_e).set(val.str());
    }
}

// ---------------------------------------------------------------- rows

std::string Table::get_row_default_field_separator() { return std::string(ROW_FIELD_SEPARATOR); }

// Must come before the first insert_row, which throws without an id. The id stays in force for
// later rows until another measure is tracked.
void Table::track_last_measure(const Measure& measure) { _last_measure_id = measure.id(); }

void Table::insert_row(bool new_prg, bool skip_tq_actual_coversion) {
    // The number is what the header's count cells show, whoever wrote them.
    const std::int64_t ok = header_count(_textvar(HeaderValue_e::SCREWS_OK), "OK");
    const std::int64_t nok = header_count(_textvar(HeaderValue_e::SCREWS_NOK), "NOK");
    std::int64_t n = 0;
    // The builtin reports overflow instead of letting the signed sum overflow, which would be
    // undefined.
    if (__builtin_add_overflow(ok, nok, &n)) throw std::invalid_argument("insert_row: the header's counts are too large");
    if (!_last_measure_id) throw std::logic_error("insert_row: no measure tracked");
    // Built before the rows or the list change, so a record that is refused leaves both as they
    // were.
    ResultRow row = build_result_row(_table_data, n, _clock, skip_tq_actual_coversion);

    // A number that does not grow means a new series: after 5, a 6 is appended, while a 1 or
    // another 5 empties the list first. new_prg forces the same.
    _rows_windup = _last_n >= n || new_prg;
    if (_rows_windup) {
        _table.call({"delete", 0, "end"});
        // The indexes alone are cleared. The rows themselves stay in _permanent_rows, where a
        // report's range can still find them.
        _volatile_rows.clear();
        _view_is_live = true;
    }
    _last_n = n;
    // Moving the text out leaves row.colour usable below, because it views a constant and not the
    // text.
    _permanent_rows.emplace_back(*_last_measure_id, std::move(row.text));
    // A report picked in the selector stays as it is: the new row is not its.
    if (!_view_is_live) return;
    _volatile_rows.push_back(_permanent_rows.size() - 1);
    _table.call({"insert", "end", _permanent_rows.back().second});
    // The colour is set on the line itself, since _show_lines may have given the list's own
    // foreground another colour.
    _table.call({"itemconfigure", "end", "-background", "white", "-foreground", row.colour});
}

void Table::remove_last_row() {
    if (_permanent_rows.empty()) throw std::logic_error("remove_last_row: no result to remove");
    const std::size_t last = _permanent_rows.size() - 1;
    _permanent_rows.pop_back();
    // The line is taken off the list just when the list ends with that very row. With ten rows
    // stored and a report of rows 2 to 5 on show, the last index is 5 and not 9, so the list
    // stays.
    if (!_volatile_rows.empty() && _volatile_rows.back() == last) {
        _volatile_rows.pop_back();
        _table.call({"delete", "end", "end"});
    }
    // Steps back so that the same number can come again: after row 5 is removed, _last_n is 4 and
    // a new 5 is appended instead of starting a new series.
    _last_n -= 1;
}

void Table::_set_report_entries() {
    std::vector<tk::Obj> values(_report_entries.begin(), _report_entries.end());
    cbox_prg.configure({"-values", tk::Obj(values)});
}

void Table::append_prg(std::int64_t prgnum) {
    // The ordinal is the entry's place counted from one. It keeps two runs of the same program
    // within one minute distinct, which matters because the combobox finds its current index by
    // text.
    _report_entries.push_back(report_entry_text(prgnum, static_cast<std::int64_t>(_report_entries.size()) + 1, _clock));
    _set_report_entries();
    // Setting the variable selects the new entry but does not raise <<ComboboxSelected>>, so the
    // list is not refilled here.
    _textvar(HeaderValue_e::PROGRAM).set(_report_entries.back());
    refresh_tool_info();
}

void Table::remove_last_prg() {
    if (_report_entries.empty()) throw std::logic_error("remove_last_prg: no report to remove");
    _report_entries.pop_back();
    _set_report_entries();
    // Falls back to the entry before, or to an empty selector after the last one is gone; the tool
    // fields then follow that choice.
    _textvar(HeaderValue_e::PROGRAM).set(_report_entries.empty() ? std::string() : _report_entries.back());
    refresh_tool_info();
}

// Shows the stored rows from first up to but not including last. An empty or reversed range leaves
// an empty list.
void Table::_show_lines(std::size_t first, std::size_t last) {
    _table.call({"delete", 0, "end"});
    _volatile_rows.clear();
    if (first >= last) return;
    _volatile_rows.reserve(last - first);
    std::vector<tk::Obj> insert{"insert", "end"};
    insert.reserve(last - first + 2);
    // Lines take the list's own colour unless they differ from the most
    // common one, so a long report needs few configure calls.
    std::vector<std::string_view> colours;
    colours.reserve(last - first);
    std::size_t ok = 0, nok = 0;
    for (std::size_t p = first; p < last; ++p) {
        // Pushed in the order the lines are inserted, so list position i matches
        // _volatile_rows[i].
        _volatile_rows.push_back(p);
        insert.emplace_back(_permanent_rows[p].second);
        colours.push_back(result_row_colour(_permanent_rows[p].second));
        ok += colours.back() == RESULT_OK_COLOUR;
        nok += colours.back() == RESULT_NOK_COLOUR;
    }
    const std::size_t other = colours.size() - ok - nok;
    // A tie goes to OK first, then to NOK. With seven OK, two NOK and one other row, the list
    // takes the OK colour and three lines are configured one by one. Comparing nok with other is
    // enough in the second test: if OK lost to the others alone, NOK is below them as well.
    const std::string_view common = ok >= nok && ok >= other ? RESULT_OK_COLOUR
                                    : nok >= other           ? RESULT_NOK_COLOUR
                                                             : NO_RESULT_COLOUR;
    _table.configure({"-foreground", common});
    _table.call(insert);  // one call for all lines
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (colours[i] != common) _table.call({"itemconfigure", static_cast<long long>(i), "-foreground", colours[i]});
}

void Table::_refill_table() {
    if (!_cbox_prselected_cb) return;
    const std::optional<SelectedReport> report = _cbox_prselected_cb();
    // Without a report the list, the header and the live state stay as they are.
    if (!report) return;
    const auto size = static_cast<std::int64_t>(_permanent_rows.size());
    // The range is cut to the rows that exist: with twelve rows stored, 10 to 15 shows rows 10 and
    // 11, and a negative bound becomes 0.
    const auto first = static_cast<std::size_t>(std::clamp<std::int64_t>(report->first, 0, size));
    const auto last = static_cast<std::size_t>(std::clamp<std::int64_t>(report->last, 0, size));
    _show_lines(first, last);
    const int shown = cbox_prg.call({"current"}).to_int();
    // The view is live when the newest entry is picked: with three entries, index 2 is live and 0
    // or 1 is not. An index of -1 is not live either, and insert_row then stores rows without
    // showing them.
    _view_is_live = shown >= 0 && static_cast<std::size_t>(shown) + 1 == _report_entries.size();
    // This replaces _table_data and the count cells too, so the next insert_row works from this
    // report's record unless set_header is called again before it.
    set_header(report->record);
}

// ---------------------------------------------------------------- selection and menu

void Table::_element_selected() {
    std::cout << "selected" << std::endl;
    std::vector<IdRow> pairs;
    for (const tk::Obj& index : _table.call({"curselection"}).to_list()) {
        const int i = index.to_int();
        // Turns a list position into a stored row by way of _volatile_rows; a position without an
        // index is passed over.
        if (i >= 0 && static_cast<std::size_t>(i) < _volatile_rows.size())
            pairs.push_back(_permanent_rows[_volatile_rows[static_cast<std::size_t>(i)]]);
    }
    // Reset first, so that rows from an earlier selection do not linger for the popup when there
    // is no callback or it throws.
    _comparables_rows = ComparableRows{};
    // Also called with no pairs when the selection has been emptied.
    if (_get_measures_to_compare_cb) _comparables_rows = _get_measures_to_compare_cb(pairs);
    if (_draw_last_measure_selected_cb && _comparables_rows && !_comparables_rows->empty())
        _draw_last_measure_selected_cb(measure_of(_comparables_rows->back()));
}

void Table::_right_mousebtn_cb(const tk::Event& event) {
    const std::size_t selected = _table.call({"curselection"}).to_list().size();
    // The right button does not select by itself, so without a selection there is nothing to
    // offer. The popup's data is what _element_selected gathered last.
    if (selected == 0) return;
    // Held in a member so that the popup lives on after this handler returns; opening another one
    // replaces it. Comparing needs at least two selected lines, so a single one gets an empty
    // compare callback.
    popup_compare = std::make_unique<GuiTablePopup>(GuiTablePopup::Options{
        .x = event.x_root,
        .y = event.y_root,
        .root = root,
        .compare_cb = selected > 1 ? _compare_cb : RowsCb{},
        .data = _comparables_rows,
        .export_cb = _export_cb,
    });
    popup_compare->open();
}

// ---------------------------------------------------------------- tool/part block

void Table::_add_tool_info() {
    tool_container = tk::Widget::create(header_container, "ttk::frame", {"-style", "header.TFrame"});
    tool_container.grid({"-column", 0, "-row", 2, "-sticky", "NEWS", "-pady", tk::Obj::list({0, DEFAULT_PADY})});
    tool_container.columnconfigure(1, {"-weight", 1});
    // One command serves both checkboxes, as _tool_check_changed reads the two variables whichever
    // was clicked.
    _tool_check_cmd = tk::Command([this] { _tool_check_changed(); });
    // Holds references to the member variables. The order, model and then serial, also fixes the
    // indexes 0 and 1 by which refresh_tool_info addresses the entries.
    const struct {
        const char* caption;
        tk::StringVar& text;
        tk::IntVar& from_unit;
        const char* check;
    } lines[] = {{"TOOL/PART MODEL", _textvar_tool_model, _boolvar_model_from_unit, "Use program description"},
                 {"TOOL/PART SERIAL", _textvar_tool_serial, _boolvar_serial_from_unit, "Use SN barcode"}};
    int r = 0;
    for (const auto& line : lines) {
        auto caption = tk::Widget::create(tool_container, "ttk::label",
                                          {"-style", "text.TLabel", "-anchor", "center", "-width", 18, "-text",
                                           line.caption});
        caption.grid({"-column", 0, "-row", r, "-sticky", "NEWS", "-padx", tk::Obj::list({0, DEFAULT_PADX}),
                      "-pady", DEFAULT_PADY});
        auto entry = tk::Widget::create(tool_container, "ttk::entry",
                                        {"-font", "Calibri 11", "-textvariable", line.text});
        entry.grid({"-column", 1, "-row", r, "-sticky", "NEWS", "-padx", DEFAULT_PADX, "-pady", DEFAULT_PADY});
        // The report keeps Latin-1 text: a character it cannot hold is refused
        // as it is typed or pasted, instead of reaching the workbook as "?".
        // A validation that fails or answers anything but 0 or 1 is switched
        // off for good, so every answer is one of them.
        tk::Command latin1_only([](tk::Command::Args args) -> tk::Obj {
            try {
                return tk::Obj(!args.empty() && utf8_to_latin1(args[0].str()) ? 1 : 0);
            } catch (const std::exception&) {
                return tk::Obj(0);
            }
        });
        // In key mode ttk asks before an edit takes effect, and %P is the full text the edit would
        // leave. A paste with one unsuitable character is therefore refused as a whole.
        entry.configure({"-validate", "key", "-validatecommand", tk::Obj{latin1_only, "%P"}});
        // Moved to the member so that the command outlives this pass of the loop; the entry calls
        // it on later edits.
        _bindings.push_back(std::move(latin1_only));
        auto check = tk::Widget::create(tool_container, "ttk::checkbutton",
                                        {"-style", "tool.TCheckbutton", "-text", line.check, "-variable",
                                         line.from_unit, "-command", _tool_check_cmd});
        // Kept off the panel's right edge, as the captions are off its left one.
        check.grid({"-column", 2, "-row", r, "-sticky", "W", "-padx", tk::Obj::list({DEFAULT_PADX, CHECK_MARGIN}),
                    "-pady", DEFAULT_PADY});
        _tool_entries.push_back(entry);
        _tool_checks.push_back(check);
        ++r;
    }
    _textvar_tool_model.on_write([this] { _tool_text_changed(); });
    _textvar_tool_serial.on_write([this] { _tool_text_changed(); });
    refresh_tool_info();
}

// The combobox gives -1 when its text is not among the entries, and the callback receives that
// index unchanged. A null result means that there is no tracker to show or edit.
std::shared_ptr<MeasureTracker> Table::_selected_tracker() const {
    if (!_get_tracker_cb) return nullptr;
    return _get_tracker_cb(cbox_prg.call({"current"}).to_int());
}

void Table::refresh_tool_info() {
    // The entries are addressed by index further down, so nothing is done until they have been
    // created.
    if (_tool_entries.empty()) return;
    const std::shared_ptr<MeasureTracker> tracker = _selected_tracker();
    // The writes below fire the same traces as typing does. Without the guard, the model written
    // first would store the old serial text, still in its entry, into the new tracker.
    const LoadingGuard loading(_tool_loading);
    if (!tracker) {
        _boolvar_model_from_unit.set(0);
        _boolvar_serial_from_unit.set(0);
        _textvar_tool_model.set("");
        _textvar_tool_serial.set("");
        for (const tk::Widget& w : _tool_entries) w.call({"state", "disabled"});
        for (const tk::Widget& w : _tool_checks) w.call({"state", "disabled"});
        return;
    }
    _boolvar_model_from_unit.set(tracker->tool_model_from_unit ? 1 : 0);
    _boolvar_serial_from_unit.set(tracker->tool_serial_from_unit ? 1 : 0);
    const std::string model = tracker->get_tool_model();
    const std::string serial = tracker->get_tool_serial();
    // A text that already matches is not written again, so refreshing while someone types leaves
    // the entry alone.
    if (_textvar_tool_model.get_latin1() != model) _textvar_tool_model.set_latin1(model);
    if (_textvar_tool_serial.get_latin1() != serial) _textvar_tool_serial.set_latin1(serial);
    for (const tk::Widget& w : _tool_checks) w.call({"state", "!disabled"});
    // An entry can be edited just while its box is unticked; a ticked box means that the text
    // comes from the unit.
    _tool_entries[0].call({"state", state_word(!tracker->tool_model_from_unit)});
    _tool_entries[1].call({"state", state_word(!tracker->tool_serial_from_unit)});
}

// Stores both boxes in the tracker and then reloads the fields, which brings in the matching texts
// and locks or frees the entries. Without a tracker the reload unticks the boxes again.
void Table::_tool_check_changed() {
    if (const std::shared_ptr<MeasureTracker> tracker = _selected_tracker()) {
        tracker->tool_model_from_unit = _boolvar_model_from_unit.get_or(0) != 0;
        tracker->tool_serial_from_unit = _boolvar_serial_from_unit.get_or(0) != 0;
    }
    refresh_tool_info();
}

void Table::_tool_text_changed() {
    if (_tool_loading) return;
    const std::shared_ptr<MeasureTracker> tracker = _selected_tracker();
    if (!tracker) return;
    // A text taken from the unit is not stored, so what was typed before the box was ticked stays
    // in tool_model_text. Both fields are checked on each write, as the two traces share this
    // method.
    if (!tracker->tool_model_from_unit) tracker->tool_model_text = _textvar_tool_model.get_latin1();
    if (!tracker->tool_serial_from_unit) tracker->tool_serial_text = _textvar_tool_serial.get_latin1();
}
