#pragma once
// What an independent reader (openpyxl under the system Python) finds in a
// workbook, so tests check the file and not our writer's idea of it.
//
//     const XlsxDump book = read_xlsx(path);
//     EXPECT_EQ(book.cell("PROGRAM 7 REPORT", "A1").value, "PROGRAM 7 REPORT");
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

struct XlsxCell {
    std::string kind;  // "n" number, "s" text (or empty)
    std::string value;
    std::string font;
    std::string size;
    std::string bold;
    std::string fill_type;  // "solid" or "None"
    std::string fill;       // ARGB
    std::string border;     // left,right,top,bottom styles
    std::string h_align;
    std::string v_align;
};

struct XlsxChart {
    std::string anchor;
    std::string values;  // the series' range
    std::string y_title;
    std::string x_title;
    std::string legend;
    std::string smooth;
    std::string marker;
    std::string marker_fill;
    std::string marker_line;
    std::string line_colour;
    std::string line_width;
};

struct XlsxDump {
    std::vector<std::string> sheets;
    std::map<std::string, XlsxCell> cells;             // "sheet!A1"
    std::set<std::string> merges;                      // "sheet!A1:F3"
    std::map<std::string, double> widths;              // "sheet!A"
    std::vector<std::string> heights;                  // "sheet!row"
    std::map<std::string, std::vector<XlsxChart>> charts;  // per sheet, in file order
    std::vector<std::string> chart_styles;                 // of every chart in the workbook
    std::set<std::string> styled;                          // "sheet!A1": cells the file gives a style

    // The cell as read; an empty cell when the file has none there.
    XlsxCell cell(const std::string& sheet, const std::string& coord) const;
    // Coordinates of the cells in the sheet that carry a value or a style.
    std::vector<std::string> coords(const std::string& sheet) const;
};

// Fails the calling test (ADD_FAILURE) and returns an empty dump when the
// reader cannot open the file.
XlsxDump read_xlsx(const std::string& path);

// A folder of the running test's own, removed with everything in it.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path path;
};
