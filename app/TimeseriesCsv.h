#pragma once
// The timeseries CSV: per tightening three CRLF records, its result-row text, its sample
// times and its torques, ready for a spreadsheet or a script.
//
//   export_timeseries(path, pairs);     // pairs: (measure, its row text), in file order
//
//   // or piece by piece:
//   std::string csv;
//   append_timeseries(csv, row_text, measure.t_list(), measure.y_list());
//
//   "01      2026-12-17 10:15:02   ...\r\nTime [s],0.0,0.0015,0.012345\r\nTorque,0.0,12.5,24.87\r\n"
//
// Times are cut (not rounded) to whole microseconds; numbers take the shortest text that
// reads back as the same double (exponent form below 0.0001 and from 10^16).
#include <span>
#include <string>
#include <string_view>

#include "table/Comparables.h"

void append_timeseries(std::string& out, std::string_view row_text, std::span<const double> times,
                       std::span<const double> torques);

// One CSV field: quoted, with inner quotes doubled, only when it holds a comma, a quote,
// CR or LF.
std::string csv_field(std::string_view text);

// The file of these pairs, built whole and then put over path through the
// file helper (an old file stays as it was when the write fails). Throws
// files::WriteError, or std::runtime_error for a pair without its measure.
void export_timeseries(const std::string& path, const ComparableRows& pairs);
