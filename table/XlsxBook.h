#pragma once
// A thin layer over libxlsxwriter that takes plain values: sheets, styled
// cells, merged ranges, column widths and line charts. Rows and columns are
// the spreadsheet's own 1-based numbers (column 1 is A), as the report layout
// is told.
//
//     xlsx::Book book;                           // built in memory
//     xlsx::Sheet& sheet = book.add_sheet("PROGRAM 7 REPORT");
//     const xlsx::Style caption{.fill = 0x00ced1, .border = true, .centred = true};
//     sheet.merge(1, 1, 3, 6, "PROGRAM 7 REPORT", caption);
//     sheet.number(13, 2, 1.5, {.font = "Calibri", .font_size = 11});
//     sheet.line_chart({.column = 4, .first_row = 31, .last_row = 33, .anchor_row = 30, .anchor_col = 7});
//     book.close(path);                          // the file is created here, whole
//     // or: the whole file's bytes, for files::replace_file to write
//     const std::string bytes = book.close();
//
// Every failure of the library throws xlsx::Error; a book dropped without
// close() writes nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsx {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Excel tells sheet names apart without regard to case.
bool same_sheet_name(std::string_view a, std::string_view b);

// How a cell looks. A field left empty leaves the workbook's default.
struct Style {
    std::optional<std::uint32_t> fill{};  // solid fill, 0xRRGGBB
    std::string font{};  // with font_size; the default font when empty
    double font_size = 11;
    bool border = false;   // thin line on all four sides
    bool centred = false;  // horizontally and vertically
    auto operator<=>(const Style&) const = default;
};

// One series of numbers from a single column, drawn as a smoothed line with
// circle markers.
struct LineChart {
    int column = 1;
    int first_row = 1;
    int last_row = 1;  // included
    int anchor_row = 1;
    int anchor_col = 1;
    std::string y_title{};  // no title when empty
    std::string x_title{};
    int style = 14;
    std::uint32_t color = 0xFF0000;  // line, marker fill and marker outline
    double line_width_pt = 0.75;
};

class Book;

class Sheet {
public:
    const std::string& name() const { return _name; }

    // Text is UTF-8 and always lands as a plain string, never as a formula.
    void text(int row, int col, std::string_view utf8, const Style& style = {});
    // A number that is not finite would make the file invalid: the cell keeps
    // its style and stays empty.
    void number(int row, int col, double value, const Style& style = {});
    // Merges the range; only its top-left cell carries the text and the style.
    void merge(int first_row, int first_col, int last_row, int last_col, std::string_view utf8,
               const Style& style = {});
    // The last width given to a column counts; the file gets one entry per run
    // of equal widths, written at close.
    void column_width(int first_col, int last_col, double width);
    void line_chart(const LineChart& chart);

private:
    friend class Book;
    Sheet(Book& book, lxw_worksheet* sheet, std::string name) : _book(book), _sheet(sheet), _name(std::move(name)) {}

    void blank(int row, int col, const Style& style);
    void write_widths();

    Book& _book;
    lxw_worksheet* _sheet;
    std::string _name;
    std::map<int, double> _widths;  // by 0-based column
};

class Book {
public:
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Appends a sheet; throws when Excel would refuse the name (empty, over 31
    // characters, one of []:*?/\ or a name already taken, in any case).
    Sheet& add_sheet(const std::string& name);
    const std::vector<std::unique_ptr<Sheet>>& sheets() const { return _sheets; }

    // Writes the whole file at path; nothing touches the disk before. The
    // book is spent afterwards, also on failure.
    void close(const std::string& path);
    // The whole file, built in memory: a write that fails on the disk is then
    // the caller's, with the system's reason, where the library would say
    // only "Zip generic error ZIP_ERRNO". Spends the book as close(path) does.
    std::string close();

private:
    friend class Sheet;
    lxw_format* format(const Style& style);

    lxw_workbook* _book;
    std::vector<std::unique_ptr<Sheet>> _sheets;
    std::map<Style, lxw_format*> _formats;
};

}  // namespace xlsx
