#pragma once
// The result-row text: the one place that writes it and the one place that
// reads it back, so the results table, the report writer, autosave and the
// timeseries CSV agree on every character. No Tk here.
//
//   const ResultRow row = build_result_row(record, 4 + 1, clock);   // record: a TableData
//   row.text    // "05      2024-03-15 14:07:09     5.00     5.12       Nm    PEAK   OK   "
//   row.colour  // RESULT_OK_COLOUR
//   const std::optional<ResultRowPieces> p = read_result_row(row.text);
//   p->number == "05"; p->date == "2024-03-15"; p->time == "14:07:09";
//   p->target == 5.0; p->actual == 5.12; p->unit == " Nm"; p->mode == " PEAK"; p->result == "OK";
//   split_result_row(row.text)  // {"05", "2024-03-15 14:07:09", "  5.00", "  5.12", " Nm", " PEAK", "OK"}
//   report_entry_text(7, 3, clock)  // "PROGRAM 7 - 2024-03-15 14:05 (#3)"
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/Clock.h"

class TableData;

// Between the fields of a row; the row's number is followed by two of them.
inline constexpr std::string_view ROW_FIELD_SEPARATOR = "   ";

inline constexpr std::string_view RESULT_OK_COLOUR = "#138a1b";
inline constexpr std::string_view RESULT_NOK_COLOUR = "#fc2626";
inline constexpr std::string_view NO_RESULT_COLOUR = "black";

struct ResultRow {
    std::string text;
    std::string_view colour;  // one of the three colours above
};

// The row of one result: number = OK count + NOK count; target and actual
// from the record in cNm, converted into the record's unit; the date and time
// are the clock's local time now. With skip_tq_actual_conversion the record's
// actual is taken as it stands (already in the record's unit). Throws
// FieldKindError when target or actual is not a number; nothing else can fail.
ResultRow build_result_row(const TableData& record, std::int64_t number, const Clock& clock,
                           bool skip_tq_actual_conversion = false);

// A number right-aligned to width characters with exactly `decimals` decimals
// after rounding (ties to even on the exact binary value): 5.0 -> "  5.00",
// -0.004 -> " -0.00", 123456.0 -> "123456.00" (never cut). A value whose
// rounded text has no point (1e+16 and above) or that is not a number comes
// back in its plain text form, unpadded.
std::string padded_number(double v, int width, int decimals);

// The fields of a row, cut on the separator with empty pieces dropped; each
// piece keeps its own blanks (" PEAK", " Nm" for a unit right-aligned in 6).
std::vector<std::string> split_result_row(std::string_view text);

struct ResultRowPieces {
    std::string number;     // "05"
    std::string date_time;  // "2024-03-15 14:07:09"
    std::string date;       // "2024-03-15"
    std::string time;       // "14:07:09"
    std::string target_text;  // "  5.00", as written
    std::string actual_text;
    std::optional<double> target;  // the texts read as numbers; none when they do not read
    std::optional<double> actual;
    std::optional<std::string> unit;  // " Nm"; none when the record's unit had no text
    std::string mode;    // " PEAK", "F.PEAK" or "TRACK"
    std::string result;  // "OK", "NOK" or "---"
};

// The pieces of a row built by build_result_row; none for a text with neither
// six nor seven fields, or whose date and time are not one blank apart.
std::optional<ResultRowPieces> read_result_row(std::string_view text);

// The colour a row was written in, read back from its result field.
std::string_view result_row_colour(std::string_view text);

// An entry of the report selector: "PROGRAM 7 - 2024-03-15 14:05 (#3)", the
// clock's local time at minute precision.
std::string report_entry_text(std::int64_t prgnum, std::int64_t ordinal, const Clock& clock);
