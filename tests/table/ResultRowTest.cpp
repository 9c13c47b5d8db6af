#include "table/ResultRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/TableData.h"
#include "records/Units.h"
#include "tests/table/TableTestUtil.h"

namespace {

// 15 March 2024, 14:07:09 local time, whatever the machine's zone.
using ttest::clock_at;

struct Rec {
    double target_cnm = 500.0;
    FieldValue actual = 512.3;  // cNm unless the row skips the conversion
    std::int64_t unit = units::NM;
    std::int64_t mode = 0;
    bool result = true;
};

TableData record(const Rec& r, bool scaled = true) {
    TableData d;
    d.set_datafield_value(d.id_target, r.target_cnm, true);
    d.set_datafield_value(d.id_actual, r.actual, scaled);
    d.set_datafield_value(d.id_unit, r.unit);
    d.set_datafield_value(d.id_mode, r.mode);
    d.set_datafield_value(d.id_result, r.result);
    return d;
}

TEST(ResultRow, TextsAndColours) {
    const FakeClock clock = clock_at();
    const std::string when = "2024-03-15 14:07:09";
    struct Case {
        const char* name;
        Rec rec;
        std::int64_t number;
        bool skip;
        std::string text;
        std::string_view colour;
    };
    const Case cases[] = {
        {"peak OK in Nm", {}, 5, false,
         "05      " + when + "     5.00     5.12       Nm    PEAK   OK   ", RESULT_OK_COLOUR},
        {"peak NOK", {.result = false}, 5, false,
         "05      " + when + "     5.00     5.12       Nm    PEAK   NOK   ", RESULT_NOK_COLOUR},
        {"first peak", {.mode = 2}, 12, false,
         "12      " + when + "     5.00     5.12       Nm   F.PEAK   OK   ", RESULT_OK_COLOUR},
        {"track has no result", {.mode = 1, .result = false}, 100, false,
         "100      " + when + "     5.00     5.12       Nm   TRACK   ---   ", NO_RESULT_COLOUR},
        {"any other mode is track", {.mode = 7}, 1, false,
         "01      " + when + "     5.00     5.12       Nm   TRACK   ---   ", NO_RESULT_COLOUR},
        {"cNm unconverted", {.unit = units::CNM}, 3, false,
         "03      " + when + "   500.00   512.30      cNm    PEAK   OK   ", RESULT_OK_COLOUR},
        {"kgf.cm fills six", {.unit = units::KGFCM}, 3, false,
         "03      " + when + "    51.00    52.25   kgf.cm    PEAK   OK   ", RESULT_OK_COLOUR},
        {"unknown unit: cNm, no unit field", {.unit = units::UNKNOWN}, 3, false,
         "03      " + when + "   500.00   512.30    PEAK   OK   ", RESULT_OK_COLOUR},
        {"actual taken as it stands", {.actual = 5.13}, 0, true,
         "00      " + when + "     5.00     5.13       Nm    PEAK   OK   ", RESULT_OK_COLOUR},
        {"integer actual keeps its digits", {.actual = std::int64_t{5}}, -1, true,
         "-1      " + when + "     5.00   5       Nm    PEAK   OK   ", RESULT_OK_COLOUR},
        {"wide target never cut", {.target_cnm = 123456.0, .unit = units::CNM}, 2, false,
         "02      " + when + "   123456.00   512.30      cNm    PEAK   OK   ", RESULT_OK_COLOUR},
    };
    for (const Case& c : cases) {
        const ResultRow row = build_result_row(record(c.rec, !c.skip), c.number, clock, c.skip);
        EXPECT_EQ(row.text, c.text) << c.name;
        EXPECT_EQ(row.colour, c.colour) << c.name;
        EXPECT_EQ(result_row_colour(row.text), c.colour) << c.name;
    }
}

TEST(ResultRow, NumberRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        std::string text;
    };
    const Case cases[] = {
        {5.0, "  5.00"},    {512.3, "512.30"},   {0.5, "  0.50"},        {-0.004, " -0.00"},
        {2.675, "  2.67"},  {0.125, "  0.12"},   {12.345, " 12.35"},     {99999.999, "100000.00"},
        {1e16, "1e+16"},    {1.5e16, "1.5e+16"}, {5e-05, "  0.00"},      {nan, "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(padded_number(c.v, 6, 2), c.text) << c.v;
}

TEST(ResultRow, ReadBackAsEveryReaderNeedsIt) {
    const FakeClock clock = clock_at(9, 5, 3);
    const ResultRow with_unit = build_result_row(record({}), 100, clock);
    EXPECT_EQ(split_result_row(with_unit.text),
              (std::vector<std::string>{"100", "2024-03-15 09:05:03", "  5.00", "  5.12", " Nm", " PEAK", "OK"}));
    const auto p = read_result_row(with_unit.text);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->number, "100");
    EXPECT_EQ(p->date, "2024-03-15");
    EXPECT_EQ(p->time, "09:05:03");
    EXPECT_EQ(p->target, 5.0);
    EXPECT_EQ(p->actual, 5.12);
    EXPECT_EQ(p->unit, " Nm");
    EXPECT_EQ(p->mode, " PEAK");
    EXPECT_EQ(p->result, "OK");

    const auto q = read_result_row(build_result_row(record({.unit = 9, .mode = 1}), 4, clock).text);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->unit);
    EXPECT_EQ(q->target, 500.0);
    EXPECT_EQ(q->mode, "TRACK");
    EXPECT_EQ(q->result, "---");

    for (const char* bad : {"", "05   x", "05      2024-03-15T14:07:09   1   2   Nm   PEAK   OK   "})
        EXPECT_FALSE(read_result_row(bad)) << '"' << bad << '"';
}

TEST(ResultRow, FailureBuildsNothing) {
    TableData d = record({});
    d.set_datafield_value(d.id_actual, std::string("5.1"));
    EXPECT_THROW(build_result_row(d, 1, clock_at(), false), FieldKindError);
    EXPECT_THROW(build_result_row(d, 1, clock_at(), true), FieldKindError);
}

TEST(ResultRow, ReportEntries) {
    EXPECT_EQ(report_entry_text(7, 3, clock_at(14, 5, 59)), "PROGRAM 7 - 2024-03-15 14:05 (#3)");
    EXPECT_EQ(report_entry_text(0, 1, clock_at(0, 0, 0)), "PROGRAM 0 - 2024-03-15 00:00 (#1)");
}

}  // namespace
