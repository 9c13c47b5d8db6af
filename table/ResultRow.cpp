/*
 * Turns one measured result into a line of text fields and recovers the fields from such a line.
 * Building reads the record, converts the torques, formats each value and joins the parts with
 * ROW_FIELD_SEPARATOR. Reading cuts on the same separator and assigns the pieces by position, so a
 * change to the field order or to the blanks in build_result_row must be matched in
 * read_result_row. The colour is not part of the text: result_row_colour derives it again from the
 * result field.
 */
#include "table/ResultRow.h"

#include <cmath>
#include <string>

#include "records/DataBlock.h"
#include "records/NumFormat.h"
#include "records/TableData.h"
#include "records/Units.h"

namespace {

std::string right_justify(std::string text, std::size_t width) {
    // The size test also keeps the unsigned subtraction from wrapping; a text that is already wide
    // enough stays whole.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string local_time_text(const Clock& clock, const char* format) {
    const std::tm when = clock.local_now();
    char buf[64];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string here.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &when);
    return std::string(buf, n);
}

// The record's torque in cNm, shown in the record's unit.
double shown_torque(double cnm, int unit) {
    return unit == units::CNM ? cnm : convert_from_to(units::CNM, unit, cnm);
}

std::string number_text(std::int64_t number) {
    std::string text = format_int(number);
    // Pads to two characters: 5 becomes "05", while 12 and 123 stay as they are.
    if (text.size() < 2) text.insert(0, "0");
    return text;
}

}  // namespace

std::string padded_number(double v, int width, int decimals) {
    const std::string fallback = format_real_short(v);
    if (std::isnan(v)) return fallback;
    // Rounding comes first, so the loop below has just zeros to add: 5.0 is written "5.0", has one
    // digit after the point, gets one "0" and is then padded to "  5.00".
    std::string text = format_real_short(round_decimals(v, decimals));
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return fallback;
    while (text.size() - point - 1 < static_cast<std::size_t>(decimals)) text += '0';
    return right_justify(std::move(text), static_cast<std::size_t>(width));
}

ResultRow build_result_row(const TableData& record, std::int64_t number, const Clock& clock,
                           bool skip_tq_actual_conversion) {
    const std::string_view S = ROW_FIELD_SEPARATOR;
    // Every read that can fail comes first, so a failure leaves nothing half made.
    const int unit = static_cast<int>(record.get_datafield_int(record.id_unit));
    const double target = shown_torque(record.get_datafield_real(record.id_target, true), unit);
    std::string actual_text;
    if (skip_tq_actual_conversion) {
        const FieldValue actual = record.get_datafield_value(record.id_actual);
        // An integer keeps its plain digits, as the number rule gives them.
        actual_text = std::holds_alternative<std::int64_t>(actual) ? format_int(std::get<std::int64_t>(actual))
                                                                   : padded_number(value_to_real(actual), 6, 2);
    } else {
        actual_text = padded_number(shown_torque(record.get_datafield_real(record.id_actual, true), unit), 6, 2);
    }
    const double mode = record.get_datafield_real(record.id_mode);
    const bool ok = record.get_datafield_bool(record.id_result);

    ResultRow row;
    std::string& t = row.text;
    t.reserve(80);
    t += number_text(number);
    t += S;
    t += S;
    t += local_time_text(clock, "%Y-%m-%d %H:%M:%S");
    t += S;
    t += padded_number(target, 6, 2);
    t += S;
    t += actual_text;
    t += S;
    // A unit without a text drops the field together with its separator, so the row has six fields
    // instead of seven.
    if (const auto unit_text = get_unit_as_str(unit)) {
        // "Nm" becomes four blanks and "Nm". With the separator before it that makes seven blanks:
        // the split takes two separators out of them, drops the empty piece between, and leaves "
        // Nm".
        t += right_justify(*unit_text, 6);
        t += S;
    }
    // Modes 0 and 2 get a verdict; another mode is written as TRACK with "---", whatever the
    // record's result says.
    const bool judged = mode == 0.0 || mode == 2.0;
    t += mode == 0.0 ? " PEAK" : mode == 2.0 ? "F.PEAK" : "TRACK";
    t += S;
    if (judged) {
        t += ok ? "OK" : "NOK";
        row.colour = ok ? RESULT_OK_COLOUR : RESULT_NOK_COLOUR;
    } else {
        t += "---";
        row.colour = NO_RESULT_COLOUR;
    }
    t += S;
    return row;
}

std::vector<std::string> split_result_row(std::string_view text) {
    std::vector<std::string> pieces;
    const std::string_view S = ROW_FIELD_SEPARATOR;
    while (!text.empty()) {
        const std::size_t at = text.find(S);
        // When no separator is left, at is npos and substr takes the whole remainder as the last
        // piece.
        const std::string_view piece = text.substr(0, at);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + S.size());
    }
    return pieces;
}

std::optional<ResultRowPieces> read_result_row(std::string_view text) {
    std::vector<std::string> p = split_result_row(text);
    if (p.size() != 6 && p.size() != 7) return std::nullopt;
    // Without a unit, mode and result move up one place, from indexes 5 and 6 to 4 and 5.
    const bool has_unit = p.size() == 7;
    ResultRowPieces out;
    out.number = std::move(p[0]);
    out.date_time = std::move(p[1]);
    const std::size_t blank = out.date_time.find(' ');
    // Exactly one blank is accepted, so that the date and the time are each a single word.
    if (blank == std::string::npos || out.date_time.find(' ', blank + 1) != std::string::npos) return std::nullopt;
    out.date = out.date_time.substr(0, blank);
    out.time = out.date_time.substr(blank + 1);
    out.target_text = std::move(p[2]);
    out.actual_text = std::move(p[3]);
    out.target = parse_real(out.target_text);
    out.actual = parse_real(out.actual_text);
    if (has_unit) out.unit = std::move(p[4]);
    out.mode = std::move(p[has_unit ? 5 : 4]);
    out.result = std::move(p[has_unit ? 6 : 5]);
    return out;
}

std::string_view result_row_colour(std::string_view text) {
    const auto pieces = read_result_row(text);
    // A text that does not read as a row gets the neutral colour, the same as a row marked "---".
    if (!pieces) return NO_RESULT_COLOUR;
    if (pieces->result == "NOK") return RESULT_NOK_COLOUR;
    if (pieces->result == "OK") return RESULT_OK_COLOUR;
    return NO_RESULT_COLOUR;
}

std::string report_entry_text(std::int64_t prgnum, std::int64_t ordinal, const Clock& clock) {
    return "PROGRAM " + format_int(prgnum) + " - " + local_time_text(clock, "%Y-%m-%d %H:%M") + " (#" +
           format_int(ordinal) + ")";
}
