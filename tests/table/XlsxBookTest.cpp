#include "table/XlsxBook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "XlsxDump.h"

namespace fs = std::filesystem;

namespace {

class XlsxBookTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path dir = scratch.path;
    std::string path = (dir / "book.xlsx").string();
};

const xlsx::Style kCaption{.fill = 0x00ced1, .font = "Calibri", .font_size = 11, .border = true, .centred = true};

TEST_F(XlsxBookTest, CellsReadBackWithTheirValuesAndLooks) {
    struct Case {
        std::string coord;
        xlsx::Style style;
        std::string kind, value, font, size, fill, border, align;
    };
    const std::vector<Case> cases = {
        {"A1", kCaption, "s", "TARGET", "Calibri", "11.0", "FF00CED1", "thin,thin,thin,thin", "center"},
        {"B1", {.font = "Calibri", .font_size = 9}, "n", "1.53", "Calibri", "9.0", "00000000", "None,None,None,None",
         ""},
        {"C1", {}, "s", "=1+2", "Calibri", "11.0", "00000000", "None,None,None,None", ""},
        {"D1", {.fill = 0xfc2626}, "s", "Kraftschrauber \xc3\xa4\xc3\x9f", "Calibri", "11.0", "FFFC2626",
         "None,None,None,None", ""},
        {"E1", kCaption, "", "", "Calibri", "11.0", "FF00CED1", "thin,thin,thin,thin", "center"},
    };
    {
        xlsx::Book book;
        xlsx::Sheet& sheet = book.add_sheet("Data");
        sheet.text(1, 1, "TARGET", cases[0].style);
        sheet.number(1, 2, 1.53, cases[1].style);
        sheet.text(1, 3, "=1+2", cases[2].style);
        sheet.text(1, 4, cases[3].value, cases[3].style);
        sheet.number(1, 5, std::numeric_limits<double>::quiet_NaN(), cases[4].style);
        ASSERT_FALSE(fs::exists(path));
        book.close(path);
    }
    const XlsxDump dump = read_xlsx(path);
    ASSERT_EQ(dump.sheets, std::vector<std::string>{"Data"});
    for (const Case& c : cases) {
        const XlsxCell cell = dump.cell("Data", c.coord);
        SCOPED_TRACE(c.coord);
        EXPECT_EQ(cell.kind + cell.value, c.kind + c.value);
        EXPECT_EQ(cell.font + " " + cell.size, c.font + " " + c.size);
        EXPECT_EQ(cell.fill, c.fill);
        EXPECT_EQ(cell.fill_type, c.style.fill ? "solid" : "");
        EXPECT_EQ(cell.border, c.border);
        EXPECT_EQ(cell.h_align + cell.v_align, c.align + c.align);
    }
}

TEST_F(XlsxBookTest, MergedRangesWidthsAndNamesFollowTheFileRules) {
    {
        xlsx::Book book;
        xlsx::Sheet& sheet = book.add_sheet("PROGRAM 7 REPORT");
        sheet.merge(1, 1, 3, 6, "PROGRAM 7 REPORT", kCaption);
        sheet.column_width(1, 6, 14.839999999999998);
        sheet.column_width(3, 3, 10.6);
        EXPECT_THROW(book.add_sheet("program 7 report"), xlsx::Error);
        EXPECT_THROW(book.add_sheet("bad:name"), xlsx::Error);
        EXPECT_THROW(book.add_sheet(std::string(32, 'x')), xlsx::Error);
        EXPECT_THROW(sheet.text(0, 1, "x"), xlsx::Error);
        book.add_sheet("Sheet");
        book.close(path);
    }
    const XlsxDump dump = read_xlsx(path);
    EXPECT_EQ(dump.sheets, (std::vector<std::string>{"PROGRAM 7 REPORT", "Sheet"}));
    EXPECT_EQ(dump.merges, std::set<std::string>{"PROGRAM 7 REPORT!A1:F3"});
    EXPECT_EQ(dump.cell("PROGRAM 7 REPORT", "A1").value, "PROGRAM 7 REPORT");
    EXPECT_EQ(dump.cell("PROGRAM 7 REPORT", "A1").fill, "FF00CED1");
    // The file keeps Excel's padded width: 14.84 characters are 109 pixels.
    EXPECT_DOUBLE_EQ(dump.widths.at("PROGRAM 7 REPORT!A"), 15.5703125);
    EXPECT_DOUBLE_EQ(dump.widths.at("PROGRAM 7 REPORT!B"), 15.5703125);
    EXPECT_DOUBLE_EQ(dump.widths.at("PROGRAM 7 REPORT!C"), 11.28515625);
    EXPECT_DOUBLE_EQ(dump.widths.at("PROGRAM 7 REPORT!F"), 15.5703125);
    EXPECT_FALSE(dump.widths.contains("PROGRAM 7 REPORT!G"));
}

TEST_F(XlsxBookTest, LineChartTakesOneColumnAsItsOnlySeries) {
    {
        xlsx::Book book;
        xlsx::Sheet& sheet = book.add_sheet("PROGRAM 7 REPORT");
        for (int r = 31; r <= 33; ++r) {
            sheet.number(r, 4, r * 0.5);
        }
        sheet.line_chart({.column = 4,
                          .first_row = 31,
                          .last_row = 33,
                          .anchor_row = 48,
                          .anchor_col = 7,
                          .y_title = "Dev Avg Nm",
                          .line_width_pt = 0.5});
        book.close(path);
    }
    const XlsxDump dump = read_xlsx(path);
    ASSERT_EQ(dump.charts.at("PROGRAM 7 REPORT").size(), 1u);
    const XlsxChart& c = dump.charts.at("PROGRAM 7 REPORT")[0];
    EXPECT_EQ(c.anchor, "G48");
    EXPECT_EQ(dump.chart_styles, std::vector<std::string>{"14"});
    EXPECT_EQ(c.values, "'PROGRAM 7 REPORT'!$D$31:$D$33");
    EXPECT_EQ(c.y_title, "Dev Avg Nm");
    EXPECT_EQ(c.x_title, "");
    EXPECT_EQ(c.legend, "0");
    EXPECT_EQ(c.smooth, "1");
    EXPECT_EQ(c.marker + " " + c.marker_fill + " " + c.marker_line, "circle FF0000 FF0000");
    EXPECT_EQ(c.line_colour + " " + c.line_width, "FF0000 6350.0");
}

TEST_F(XlsxBookTest, ABookDroppedOrFailingLeavesNoFile) {
    {
        xlsx::Book book;
        book.add_sheet("Sheet").text(1, 1, "never written");
    }
    EXPECT_FALSE(fs::exists(path));
    xlsx::Book book;
    book.add_sheet("Sheet");
    EXPECT_THROW(book.close((dir / "missing" / "book.xlsx").string()), xlsx::Error);
    EXPECT_THROW(book.close(path), xlsx::Error);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
