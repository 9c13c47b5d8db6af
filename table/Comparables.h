#pragma once
// A selected result row with its measure, as the main window pairs them for
// the comparison window and the timeseries export. The measure is shared, so
// a list kept from a selection to a later menu command stays valid after the
// chart dropped the measure.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/Measure.h"

using ComparableRow = std::pair<std::shared_ptr<const Measure>, std::string>;
using ComparableRows = std::vector<ComparableRow>;

inline const Measure& measure_of(const ComparableRow& row) { return *row.first; }
