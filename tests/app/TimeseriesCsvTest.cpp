/*
 * Pins the exact text that append_timeseries adds to a string and the quoting that csv_field
 * applies, by comparing whole strings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/TimeseriesCsv.h"

namespace {

TEST(TimeseriesCsv, ThreeCrlfRecordsPerTighteningWithCutTimes) {
    std::string csv;
    // Times are cut to six decimals, not rounded: 0.0123456789 gives 0.012345, and 1.001, stored
    // just below its decimal value, gives 1.000999.
    const std::vector<double> t1{0.0, 0.0015, 0.0123456789, 0.00005, 1.001};
    const std::vector<double> y1{0.0, 12.5, 24.87, 2.0, 1e16};
    append_timeseries(csv, "01   17/12/2026 10:15:02   1.5", t1, y1);
    // Empty vectors still give both rows, with the label alone.
    append_timeseries(csv, "02   17/12/2026 10:15:09   1.5", {}, {});
    EXPECT_EQ(csv,
              "01   17/12/2026 10:15:02   1.5\r\n"
              "Time [s],0.0,0.0015,0.012345,5e-05,1.000999\r\n"
              "Torque,0.0,12.5,24.87,2.0,1e+16\r\n"
              "02   17/12/2026 10:15:09   1.5\r\n"
              "Time [s]\r\n"
              "Torque\r\n");
}

TEST(TimeseriesCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
    };
    for (auto [in, want] : cases) EXPECT_EQ(csv_field(in), want) << in;
}

}  // namespace
