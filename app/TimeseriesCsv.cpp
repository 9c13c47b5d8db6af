#include "app/TimeseriesCsv.h"

#include <cmath>

#include <stdexcept>

#include "files/ReplaceFile.h"
#include "records/NumFormat.h"

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void append_timeseries(std::string& out, std::string_view row_text, std::span<const double> times,
                       std::span<const double> torques) {
    out += csv_field(row_text);
    out += "\r\nTime [s]";
    for (double t : times) {
        out += ',';
        // The product can fall just below a whole microsecond; the cut then drops it
        // (1.001 s is written 1.000999), as every earlier export of these files did.
        out += format_real_short(std::trunc(t * 1000000.0) / 1000000.0);
    }
    out += "\r\nTorque";
    for (double y : torques) {
        out += ',';
        out += format_real_short(y);
    }
    out += "\r\n";
}

void export_timeseries(const std::string& path, const ComparableRows& pairs) {
    // About 16 characters per sample and number: one allocation instead of
    // a doubling series over tens of megabytes.
    std::size_t estimate = 0;
    for (const auto& [measure, text] : pairs)
        estimate += text.size() + 24 + (measure ? measure->t_list().size() * 32 : 0);
    std::string csv;
    csv.reserve(estimate);
    for (const auto& [measure, text] : pairs) {
        if (!measure) throw std::runtime_error("no measure for the row " + text);
        append_timeseries(csv, text, measure->t_list(), measure->y_list());
    }
    files::replace_file(path, csv);
}
