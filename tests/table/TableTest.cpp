#include "table/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/MeasureStore.h"
#include "records/Units.h"
#include "table/ResultRow.h"
#include "tests/support/tk/TkTest.h"
#include "tests/table/TableTestUtil.h"
#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"

namespace {

using ttest::clock_at;

// A result record as the unit sends it: integers times their multipliers.
TableData result(std::int64_t ok, std::int64_t nok, bool is_ok = true, std::int64_t unit = units::NM) {
    TableData d;
    d.set_datafield_value(d.id_ok, ok);
    d.set_datafield_value(d.id_nok, nok);
    d.set_datafield_value(d.id_target, std::int64_t{5'000'000});  // 500 cNm
    d.set_datafield_value(d.id_actual, std::int64_t{512'300});    // 512.3 cNm
    d.set_datafield_value(d.id_unit, unit);
    d.set_datafield_value(d.id_result, is_ok);
    return d;
}

// The text a header cell shows, found by its place in the grid.
std::string cell(const Table& t, int col, int row) {
    const auto slaves = tk::call({"grid", "slaves", t.data_container, "-column", col, "-row", row}).to_strings();
    if (slaves.size() != 1) return "?";
    tk::Widget w(slaves[0]);
    if (tk::winfo("class", w).str() == "TFrame") {
        std::string text;
        for (const std::string& child : tk::winfo("children", w).to_strings())
            text += tk::call({"set", tk::Widget(child).cget("-textvariable")}).str();
        return text;
    }
    if (tk::winfo("class", w).str() == "TLabel" && !tk::Widget(w).cget_str("-textvariable").empty())
        return tk::call({"set", w.cget("-textvariable")}).str();
    return w.cget_str("-text");
}

// The twelve value cells (OK, NOK with their totals, then MAX to STD).
std::vector<std::string> values(const Table& t) {
    std::vector<std::string> out;
    for (int c = 1; c < 12; c += 2)
        for (int r = 0; r < 2; ++r) out.push_back(cell(t, c, r));
    return out;
}

std::vector<std::string> lines(const Table& t) { return t._table.call({"get", 0, "end"}).to_strings(); }

// The colour a line shows: its own, else the list's.
std::string line_colour(const Table& t, int line) {
    const std::string own = t._table.call({"itemcget", line, "-foreground"}).str();
    return own.empty() ? t._table.cget_str("-foreground") : own;
}

void select_lines(const Table& t, std::initializer_list<int> indices) {
    t._table.call({"selection", "clear", 0, "end"});
    for (int i : indices) t._table.call({"selection", "set", i});
    tk::event_generate(t._table, "<<ListboxSelect>>");
    tk::test::pump();
}

// Stands in for the main window: the live chart's store holds measures and
// reports; the callbacks are the window's.
struct Window {
    MeasureStore store;
    std::vector<std::string> drawn;
    std::vector<std::string> compared;
    std::vector<std::string> exported;

    Window() { store.keep_measures_history(true); }

    Table::Callbacks callbacks(Table*& table) {
        return {
            .get_measures_to_compare = [this](const std::vector<Table::IdRow>& pairs) -> std::optional<ComparableRows> {
                ComparableRows out;
                for (const auto& [id, text] : pairs)
                    if (auto m = store.find_measure(static_cast<int>(id))) out.emplace_back(m, text);
                if (out.empty()) return std::nullopt;
                return out;
            },
            .compare = [this](const ComparableRows& rows) { compared.push_back(std::to_string(rows.size())); },
            .export_rows = [this](const ComparableRows& rows) { exported.push_back(std::to_string(rows.size())); },
            .draw_last_measure_selected = [this](const Measure& m) { drawn.push_back(std::to_string(m.id())); },
            .cboxpr_selected = [this, &table]() -> std::optional<Table::SelectedReport> {
                const int k = table->cbox_prg.call({"current"}).to_int();
                const auto [first, last] = store.get_tracker_boundaries(k);
                const auto record = store.get_tracker_data(k);
                if (!first || !last || !record) return std::nullopt;
                return Table::SelectedReport{*first, *last, *record};
            },
            .get_tracker = [this](int k) { return store.get_tracker(k); },
        };
    }

    // One torque-target result, as the main window hands it over.
    void add_result(Table& t, const TableData& rec, bool new_prg = false) {
        const int id = store.measures().empty() ? 0 : store.measures().back()->id() + 1;
        store.append_new_measure(id);
        store.update_curr_tracker_with_data(rec, id);
        t.set_header(rec);
        t.track_last_measure(*store.find_measure(id));
        t.insert_row(new_prg);
    }
    void drop_report(Table& t) {
        t.remove_last_prg();
        store._remove_last_tracker();
    }
    void open_report(Table& t, int prgnum, bool from_unit = false) {
        store.start_new_tracker(prgnum, from_unit, static_cast<int>(t._permanent_rows.size()));
        t.append_prg(prgnum);
    }
};

struct TableFixture : ::testing::Test {
    FakeClock clock = clock_at();
    Window win;
    Table* self = nullptr;
    Table table{tk::Widget::root(), 0, 0, win.callbacks(self), clock};
    void SetUp() override { self = &table; }
};

TEST_F(TableFixture, HeaderShowsRecordsInTheirUnit) {
    EXPECT_EQ(values(table), std::vector<std::string>(12, "")) << "nothing shown before the first record";
    struct Case {
        const char* name;
        std::int64_t unit;
        std::int64_t max;  // times 1000
        std::int64_t lsl;  // times 10000
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"cNm", units::CNM, 12345, 1250, {"3/10", "1/10", "12.35", "0.0", "0.0", "0.12", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
        {"tie up to even", units::CNM, 12345, 3750, {"3/10", "1/10", "12.35", "0.0", "0.0", "0.38", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
        {"Nm", units::NM, 12345, 0, {"3/10", "1/10", "0.12", "0.0", "0.0", "0.0", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
        {"kgf.cm", units::KGFCM, 12345, 0, {"3/10", "1/10", "1.26", "0.0", "0.0", "0.0", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
        {"oz.in rounds before converting", units::OZIN, 12345, 0, {"3/10", "1/10", "17.49", "0.0", "0.0", "0.0", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
        {"unknown unit stays cNm", 7, 12345, 0, {"3/10", "1/10", "12.35", "0.0", "0.0", "0.0", "0.0", "10", "1.34", "-1.23", "0.0", "0.0"}},
    };
    for (const Case& c : cases) {
        TableData d = result(3, 1, true, c.unit);
        d.set_datafield_value(d.id_max, c.max);
        d.set_datafield_value(d.id_lsl, c.lsl);
        d.set_datafield_value(d.id_tol, std::int64_t{10});
        d.set_datafield_value(d.id_cm, std::int64_t{13355});
        d.set_datafield_value(d.id_cmk, std::int64_t{-12345});
        table.set_header(d);
        EXPECT_EQ(values(table), c.cells) << c.name;
        EXPECT_EQ(table._table_data, d) << c.name;
    }
    // A report's copy holds real numbers: counts stay whole, and TOL reads as
    // the live header shows it.
    MeasureTracker copy(1, false);  // a report's own copy
    TableData src = result(3, 1, true, units::CNM);
    src.set_datafield_value(src.id_tol, std::int64_t{10});
    copy.update_with_data(src);
    table.set_header(copy.get_data());
    EXPECT_EQ(values(table)[0], "3/10");
    EXPECT_EQ(values(table)[7], "10");
    src.set_datafield_value(src.id_tol, 2.5);  // never sent by the unit, still shown as it is
    table.set_header(src);
    EXPECT_EQ(values(table)[7], "2.5");

    table.reset_header();
    EXPECT_EQ(values(table), (std::vector<std::string>{"0/10", "0/10", "0.0", "0.0", "0.0", "0.0", "0.0", "0",
                                                       "0.0", "0.0", "0.0", "0.0"}));
    // A record that cannot be shown changes neither the cells nor the kept record.
    TableData odd = result(1, 0);
    odd.set_datafield_value(odd.id_nok, std::nan(""));
    const std::vector<std::string> before = values(table);
    const TableData kept = table._table_data;
    EXPECT_THROW(table.set_header(odd), FieldKindError);
    EXPECT_EQ(values(table), before);
    EXPECT_EQ(table._table_data, kept);

    table.set_header_value(HeaderValue_e::SCREWS_TOTAL, 12);
    EXPECT_EQ(values(table)[0], "0/12");
    table.set_header_value(HeaderValue_e::PROGRAM, 3);
    EXPECT_EQ(table.cbox_prg.call({"get"}).str(), "PROGRAM 3 STATS");
}

TEST_F(TableFixture, ListTakesTheHeightBelowTheHeader) {
    tk::Widget::root().columnconfigure(0, {"-weight", 1});
    tk::Widget::root().rowconfigure(0, {"-weight", 1});
    for (const char* size : {"900x700", "700x400", "900x1000"}) {
        tk::wm({"geometry", ".", size});
        ASSERT_TRUE(tk::test::pump_until([&] {
            return tk::winfo_int("height", tk::Widget::root()) == std::stoi(std::string(size).substr(4));
        })) << size;
        tk::update();
        EXPECT_EQ(tk::winfo_int("height", table.header_container) + tk::winfo_int("height", table._table),
                  tk::winfo_int("height", table.container))
            << size;
        EXPECT_EQ(tk::winfo_int("height", table.container), tk::winfo_int("height", tk::Widget::root())) << size;
    }
}

TEST_F(TableFixture, RowsWindUpByGroupAndCarryTheirMeasure) {
    struct Step {
        std::int64_t ok, nok;
        bool new_prg;
        bool windup;
        std::size_t shown;
    };
    const Step steps[] = {
        {1, 0, true, true, 1},  // first of a group
        {2, 0, false, false, 2},
        {2, 1, false, false, 3},
        {3, 0, false, true, 1},  // the number did not grow: the unit counts again
        {4, 0, true, true, 1},   // a new group even though the number grew
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        win.add_result(table, result(s.ok, s.nok, s.nok == 0), s.new_prg);
        EXPECT_EQ(table.get_rows_windup(), s.windup) << "step " << i;
        EXPECT_EQ(lines(table).size(), s.shown) << "step " << i;
        EXPECT_EQ(table._last_n, s.ok + s.nok) << "step " << i;
    }
    ASSERT_EQ(table._permanent_rows.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(table._permanent_rows[k].first, static_cast<std::int64_t>(k));
    const std::string last = table._permanent_rows.back().second;
    EXPECT_EQ(last, "04      2024-03-15 14:07:09     5.00     5.12       Nm    PEAK   OK   ");
    EXPECT_EQ(table._table.call({"itemcget", "end", "-foreground"}).str(), RESULT_OK_COLOUR);
    EXPECT_EQ(table._table.call({"itemcget", "end", "-background"}).str(), "white");

    // A failing row changes nothing: no counter, no list, no line.
    TableData bad = result(9, 0);
    bad.set_datafield_value(bad.id_actual, std::string("x"));
    table.set_header(bad);
    EXPECT_THROW(table.insert_row(true), FieldKindError);
    EXPECT_EQ(table._last_n, 4);
    EXPECT_EQ(table._permanent_rows.size(), 5u);
    EXPECT_EQ(lines(table).size(), 1u);
}

TEST(TableRows, NothingToBuildFrom) {
    FakeClock clock = clock_at();
    Table t(tk::Widget::root(), 0, 0, {}, clock);
    EXPECT_THROW(t.insert_row(), std::logic_error) << "no header shown";
    t.set_header(result(1, 0));
    EXPECT_THROW(t.insert_row(), std::logic_error) << "no measure tracked";
    EXPECT_THROW(t.remove_last_row(), std::logic_error);
    EXPECT_THROW(t.remove_last_prg(), std::logic_error);
    EXPECT_TRUE(t._permanent_rows.empty());
    EXPECT_EQ(t._last_n, 0);
}

TEST_F(TableFixture, RowNumberIsWhatTheHeaderCountsShow) {
    int id = 0;
    const auto add_row = [&] {
        win.store.append_new_measure(id);
        table.track_last_measure(*win.store.find_measure(id++));
        table.insert_row(true);
        return table._permanent_rows.back().second.substr(0, 2);
    };
    struct Step {
        const char* name;
        std::function<void()> write;
        std::string number;
    };
    const Step steps[] = {
        {"a result's counts", [&] { table.set_header(result(3, 1)); }, "04"},
        {"OK cell written alone", [&] { table.set_header_value(HeaderValue_e::SCREWS_OK, 7); }, "08"},
        {"NOK cell written alone", [&] { table.set_header_value(HeaderValue_e::SCREWS_NOK, 12); }, "19"},
        {"header cleaned", [&] { table.clean(); }, "00"},
    };
    for (const Step& s : steps) {
        s.write();
        EXPECT_EQ(add_row(), s.number) << s.name;
    }
    // A count cell that is no whole number fails the row and changes nothing.
    table.set_header_value(HeaderValue_e::SCREWS_NOK, "x");
    EXPECT_THROW(add_row(), std::invalid_argument);
    EXPECT_EQ(table._permanent_rows.size(), 1u) << "the row added since the clean";
    EXPECT_EQ(table._last_n, 0);
    EXPECT_EQ(lines(table).size(), 1u);
}

TEST_F(TableFixture, ReportsPickRemoveAndNeverMixViews) {
    win.open_report(table, 7);
    for (int k = 1; k <= 3; ++k) win.add_result(table, result(k, 0), k == 1);
    win.open_report(table, 9);
    win.add_result(table, result(1, 0, false), true);
    win.add_result(table, result(1, 1, false));
    EXPECT_EQ(table.cbox_prg.cget("-values").to_strings(),
              (std::vector<std::string>{"PROGRAM 7 - 2024-03-15 14:07 (#1)", "PROGRAM 9 - 2024-03-15 14:07 (#2)"}));
    EXPECT_EQ(lines(table).size(), 2u);

    // Pick the first report: its three rows and its own record.
    table.cbox_prg.call({"current", 0});
    tk::event_generate(table.cbox_prg, "<<ComboboxSelected>>");
    tk::test::pump();
    ASSERT_EQ(lines(table).size(), 3u);
    EXPECT_EQ(lines(table)[2], table._permanent_rows[2].second);
    EXPECT_EQ(values(table)[0], "3/10");
    EXPECT_EQ(line_colour(table, 0), RESULT_OK_COLOUR);

    // A result of the current report and its removal leave the picked view alone.
    win.add_result(table, result(1, 2, false));
    EXPECT_EQ(lines(table).size(), 3u);
    EXPECT_EQ(table._permanent_rows.size(), 6u);
    table.remove_last_row();
    EXPECT_EQ(lines(table).size(), 3u);
    EXPECT_EQ(table._permanent_rows.size(), 5u);
    EXPECT_EQ(table._last_n, 2);

    // Back to the current report: its rows, coloured as written.
    table.cbox_prg.call({"current", 1});
    tk::event_generate(table.cbox_prg, "<<ComboboxSelected>>");
    tk::test::pump();
    ASSERT_EQ(lines(table).size(), 2u);
    for (int l = 0; l < 2; ++l) EXPECT_EQ(line_colour(table, l), RESULT_NOK_COLOUR) << l;
    win.add_result(table, result(1, 2, false));
    EXPECT_EQ(lines(table).size(), 3u) << "the current report's view takes its new rows";
    table.remove_last_row();
    table.remove_last_row();
    EXPECT_EQ(lines(table).size(), 1u);

    // A report with no rows shows an empty list; removing then never fails.
    win.open_report(table, 3);
    EXPECT_EQ(table.cbox_prg.call({"current"}).to_int(), 2);
    tk::event_generate(table.cbox_prg, "<<ComboboxSelected>>");
    tk::test::pump();
    EXPECT_TRUE(lines(table).empty());
    table.remove_last_row();
    EXPECT_EQ(table._permanent_rows.size(), 3u);

    table.remove_last_prg();
    table.remove_last_prg();
    EXPECT_EQ(table.cbox_prg.call({"get"}).str(), "PROGRAM 7 - 2024-03-15 14:07 (#1)");
    table.append_prg(4);
    EXPECT_EQ(table.cbox_prg.call({"get"}).str(), "PROGRAM 4 - 2024-03-15 14:07 (#2)") << "ordinal reused";

    const std::int64_t last_n = table._last_n;
    table.clean();
    EXPECT_TRUE(lines(table).empty());
    EXPECT_TRUE(table._permanent_rows.empty());
    EXPECT_TRUE(table.cbox_prg.cget("-values").to_strings().empty());
    EXPECT_EQ(table.cbox_prg.call({"get"}).str(), "");
    EXPECT_EQ(values(table), (std::vector<std::string>{"0/0", "0/0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(table._last_n, last_n) << "clean leaves the unit's count";
}

TEST_F(TableFixture, SelectionDrawsTheLowestLineAndTheMenuHandsItOver) {
    for (int k = 1; k <= 4; ++k) win.add_result(table, result(k, 0), k == 1);
    // Line 3 names a measure the window no longer holds.
    win.store.remove_measure(3);

    select_lines(table, {});
    EXPECT_TRUE(win.drawn.empty());
    select_lines(table, {2, 0, 1});
    EXPECT_EQ(win.drawn, std::vector<std::string>{"2"});

    struct Case {
        std::initializer_list<int> selected;
        std::vector<std::string> labels;
    };
    const Case cases[] = {{{}, {}}, {{0}, {"Export timeseries"}}, {{0, 1, 3}, {"Compare", "Export timeseries"}}};
    for (const Case& c : cases) {
        select_lines(table, c.selected);
        table.popup_compare.reset();
        tk::event_generate(table._table, "<ButtonPress-3>", {"-x", 4, "-y", 4, "-rootx", 30, "-rooty", 40});
        tk::test::pump();
        if (c.labels.empty()) {
            EXPECT_FALSE(table.popup_compare);
            continue;
        }
        ASSERT_TRUE(table.popup_compare);
        const tk::Widget menu = table.popup_compare->_menu;
        EXPECT_EQ(tk::grab_current(), "");
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            labels.push_back(menu.call({"entrycget", static_cast<int>(i), "-label"}).str());
            menu.call({"invoke", static_cast<int>(i)});
        }
        menu.call({"unpost"});
        EXPECT_EQ(labels, c.labels);
    }
    EXPECT_EQ(win.exported, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(win.compared, std::vector<std::string>{"2"}) << "line 3 names no measure";

    // Only lines whose measure is gone: the menu's entries do nothing.
    select_lines(table, {3});
    tk::event_generate(table._table, "<ButtonPress-3>", {"-x", 4, "-y", 4, "-rootx", 30, "-rooty", 40});
    tk::test::pump();
    ASSERT_TRUE(table.popup_compare);
    table.popup_compare->_menu.call({"invoke", 0});
    table.popup_compare->_menu.call({"unpost"});
    EXPECT_EQ(win.exported.size(), 2u);
}

// The tool block's checks keep a margin from the panel's right edge, as the
// captions keep one from its left: the longest text never touches the edge.
TEST_F(TableFixture, ToolChecksStandOffThePanelsRightEdge) {
    tk::wm({"geometry", tk::Widget::root(), ""});
    tk::test::pump();
    const tk::Widget panel = table.header_container;
    const int right = tk::winfo_int("rootx", panel) + tk::winfo_int("width", panel);
    for (const tk::Widget& check : table._tool_checks) {
        SCOPED_TRACE(check.cget_str("-text"));
        EXPECT_GE(right - (tk::winfo_int("rootx", check) + tk::winfo_int("width", check)), 8);
        EXPECT_GE(tk::winfo_int("width", check), tk::winfo_int("reqwidth", check)) << "never squeezed";
    }
}

TEST_F(TableFixture, ToolBlockEditsTheShownReport) {
    auto state = [](const tk::Widget& w) { return w.call({"instate", "disabled"}).str() == "1" ? "off" : "on"; };
    auto show = [&] {
        return std::string(state(table._tool_entries[0])) + state(table._tool_entries[1]) +
               state(table._tool_checks[0]) + state(table._tool_checks[1]) + " " +
               tk::call({"set", table._tool_entries[0].cget("-textvariable")}).str() + "|" +
               tk::call({"set", table._tool_entries[1].cget("-textvariable")}).str();
    };
    EXPECT_EQ(show(), "offoffoffoff |");

    win.open_report(table, 7, true);
    TableData rec = result(1, 0);
    rec.set_datafield_value(rec.id_prg_descr, std::string("WRENCH"));
    rec.set_datafield_value(rec.id_barcode_sn, std::string("SN42"));
    win.add_result(table, rec, true);
    EXPECT_EQ(show(), "offoffonon WRENCH|SN42");

    // Clear "Use SN barcode": the typed serial, editable; typing stores it.
    table._tool_checks[1].call({"invoke"});
    EXPECT_EQ(show(), "offononon WRENCH|");
    table._tool_entries[1].call({"insert", "end", "S-1"});
    EXPECT_EQ(win.store.m_trackers[0]->tool_serial_text, "S-1");
    table._tool_checks[1].call({"invoke"});
    EXPECT_EQ(show(), "offoffonon WRENCH|SN42");
    table._tool_checks[1].call({"invoke"});
    EXPECT_EQ(show(), "offononon WRENCH|S-1");

    // A second report keeps its own choice; picking the first shows its own again.
    win.open_report(table, 8, false);
    EXPECT_EQ(show(), "onononon |");
    table._tool_entries[0].call({"insert", "end", "PRESS"});
    EXPECT_EQ(win.store.m_trackers[1]->tool_model_text, "PRESS");
    EXPECT_EQ(win.store.m_trackers[0]->tool_model_text, "");
    table.cbox_prg.call({"current", 0});
    tk::event_generate(table.cbox_prg, "<<ComboboxSelected>>");
    tk::test::pump();
    EXPECT_EQ(show(), "offononon WRENCH|S-1");

    // No report left: empty and disabled.
    win.drop_report(table);
    win.drop_report(table);
    EXPECT_EQ(show(), "offoffoffoff |");

    // A loading that fails half way still lets typing reach the report.
    win.open_report(table, 9, false);
    table._tool_entries[1].destroy();
    EXPECT_THROW(table.refresh_tool_info(), tk::Error);
    table._tool_entries[0].call({"insert", "end", "JIG"});
    EXPECT_EQ(win.store.m_trackers[0]->tool_model_text, "JIG");
}

TEST_F(TableFixture, ToolTextsTakeOnlyWhatAReportCanHold) {
    win.open_report(table, 7, false);
    // (what is inserted, the entry's text after it): Latin-1 passes whole,
    // anything beyond it is refused whole, typed or pasted alike.
    const struct {
        const char* insert;
        const char* then;
    } rows[] = {
        {"M\u00e9ca 5", "M\u00e9ca 5"}, {"\u20ac", "M\u00e9ca 5"},         {"x\u0141y", "M\u00e9ca 5"},
        {"\U0001F600", "M\u00e9ca 5"},  {" \u00ff", "M\u00e9ca 5 \u00ff"},
    };
    for (std::size_t line = 0; line < 2; ++line) {
        const tk::Widget& entry = table._tool_entries[line];
        for (const auto& row : rows) {
            entry.call({"insert", "end", row.insert});
            EXPECT_EQ(entry.call({"get"}).str(), row.then) << "line " << line << ", inserting " << row.insert;
        }
        EXPECT_EQ(entry.cget_str("-validate"), "key") << "validation stays on";
    }
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "\u20ac"});
    tk::event_generate(table._tool_entries[0], "<<Paste>>");
    tk::test::pump();
    EXPECT_EQ(table._tool_entries[0].call({"get"}).str(), "M\u00e9ca 5 \u00ff");
    const std::string kept = std::string("M\xe9") + "ca 5 \xff";  // Latin-1, as typed
    EXPECT_EQ(win.store.m_trackers[0]->tool_model_text, kept);
    EXPECT_EQ(win.store.m_trackers[0]->tool_serial_text, kept);
}

}  // namespace
