/*
 * Collects sheets, cells, merges, widths and charts in a libxlsxwriter workbook held in memory,
 * and writes the file only when the book is closed. Calls on a sheet go to the library at once,
 * except column widths, which wait in a map until close. Cell styles pass through a cache owned by
 * the book, so equal styles share one library format. Closing drops the sheets and formats, so a
 * reference from add_sheet must not be used afterwards. Library error codes and null results
 * become exceptions.
 */
#include "table/XlsxBook.h"

#include <xlsxwriter.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace xlsx {
namespace {

void check(lxw_error err, std::string_view what) {
    if (err != LXW_NO_ERROR) {
        throw Error(std::string(what) + ": " + lxw_strerror(err));
    }
}

lxw_row_t row0(int row) {
    if (row < 1 || row > LXW_ROW_MAX) {
        throw Error("row " + std::to_string(row) + " is outside the sheet");
    }
    return static_cast<lxw_row_t>(row - 1);
}

lxw_col_t col0(int col) {
    // Tested before the cast because the library's column type has 16 bits: column 65537 would
    // otherwise wrap to 0 and land in column A.
    if (col < 1 || col > LXW_COL_MAX) {
        throw Error("column " + std::to_string(col) + " is outside the sheet");
    }
    return static_cast<lxw_col_t>(col - 1);
}

// Keeps the in-memory file alive for as long as it is needed and closes it on every way out,
// exceptions included.
struct ClosedAtEnd {
    int fd;
    explicit ClosedAtEnd(int f) : fd(f) {}
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;
    ~ClosedAtEnd() { ::close(fd); }
};

}  // namespace

bool same_sheet_name(std::string_view a, std::string_view b) {
    // The bytes are taken as unsigned char because std::tolower is undefined for negative values,
    // which UTF-8 bytes can be as plain char. Names of different length compare unequal.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The library wants the path at creation; it is given only at close, so the
// file appears when its bytes are ready, not while the sheets are built.
Book::Book() : _book(workbook_new(nullptr)) {
    if (_book == nullptr) {
        throw Error("cannot start a workbook");
    }
}

Book::~Book() {
    // Still set only when the book was never closed; this frees the memory without writing a file.
    if (_book != nullptr) {
        lxw_workbook_free(_book);
    }
}

Sheet& Book::add_sheet(const std::string& name) {
    if (_book == nullptr) {
        throw Error("the workbook is already closed");
    }
    for (const auto& s : _sheets) {
        if (same_sheet_name(s->name(), name)) {
            throw Error("a sheet named " + name + " already exists");
        }
    }
    check(workbook_validate_sheet_name(_book, name.c_str()), "sheet name " + name);
    lxw_worksheet* ws = workbook_add_worksheet(_book, name.c_str());
    if (ws == nullptr) {
        throw Error("cannot add the sheet " + name);
    }
    // Each sheet has its own allocation, so references handed out earlier stay valid when the
    // vector grows. The constructor is private to Book, which rules out std::make_unique.
    _sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, ws, name)));
    return *_sheets.back();
}

void Book::close(const std::string& path) {
    if (_book == nullptr) {
        throw Error("the workbook is already closed");
    }
    // The library later releases this name with free, so it must come from its own allocator. It
    // is copied before the old name is freed, so running out of memory leaves the book unchanged.
    char* name = lxw_strdup(path.c_str());
    if (name == nullptr) {
        throw Error("cannot write the workbook: out of memory");
    }
    std::free(_book->filename);
    _book->filename = name;
    for (const auto& sheet : _sheets) {
        sheet->write_widths();
    }
    // Ownership is given up before the library call: if that fails and check throws, the
    // destructor finds null and does not free the workbook a second time.
    lxw_workbook* book = std::exchange(_book, nullptr);
    _sheets.clear();
    _formats.clear();
    check(workbook_close(book), "cannot write the workbook");  // frees the book in every case
}

// The library writes only to a path of its own: an in-memory file, reached
// through /proc, is one.
std::string Book::close() {
    const int fd = ::memfd_create("workbook", MFD_CLOEXEC);
    if (fd < 0) {
        throw Error(std::string("cannot write the workbook: ") + std::strerror(errno));
    }
    const ClosedAtEnd owned{fd};
    // The descriptor held here keeps the file's contents in existence after the library has closed
    // its own handle on it.
    close("/proc/self/fd/" + std::to_string(fd));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw Error(std::string("cannot read the workbook back: ") + std::strerror(errno));
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    // One read may return fewer bytes than asked, so the loop continues from done. An interrupted
    // read is repeated; an end of file before the expected size is reported as EIO.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw Error(std::string("cannot read the workbook back: ") + std::strerror(n < 0 ? errno : EIO));
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

lxw_format* Book::format(const Style& style) {
    if (style == Style{}) {
        return nullptr;
    }
    // The null placeholder reserves the entry with a single lookup. It is erased if the library
    // gives no format, or the next call with this style would return null as though it were
    // unstyled.
    auto [it, added] = _formats.try_emplace(style, nullptr);
    if (!added) {
        return it->second;
    }
    lxw_format* f = workbook_add_format(_book);
    if (f == nullptr) {
        _formats.erase(it);
        throw Error("cannot add a cell format");
    }
    if (style.fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_fg_color(f, *style.fill);
    }
    if (!style.font.empty()) {
        format_set_font_name(f, style.font.c_str());
        format_set_font_size(f, style.font_size);
    }
    if (style.border) {
        format_set_border(f, LXW_BORDER_THIN);
    }
    if (style.centred) {
        // The library stores horizontal and vertical alignment separately, so the second call adds
        // to the first.
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    it->second = f;
    return f;
}

void Sheet::text(int row, int col, std::string_view utf8, const Style& style) {
    if (utf8.empty()) {
        blank(row, col, style);
        return;
    }
    // A string_view need not end in a null byte, which the library's C string requires.
    const std::string s(utf8);
    check(worksheet_write_string(_sheet, row0(row), col0(col), s.c_str(), _book.format(style)), "text cell");
}

void Sheet::number(int row, int col, double value, const Style& style) {
    if (!std::isfinite(value)) {
        blank(row, col, style);
        return;
    }
    check(worksheet_write_number(_sheet, row0(row), col0(col), value, _book.format(style)), "number cell");
}

void Sheet::blank(int row, int col, const Style& style) {
    // The library leaves out a blank cell without a format, which is what an
    // unstyled empty cell is.
    check(worksheet_write_blank(_sheet, row0(row), col0(col), _book.format(style)), "blank cell");
}

void Sheet::merge(int first_row, int first_col, int last_row, int last_col, std::string_view utf8,
                  const Style& style) {
    const std::string s(utf8);
    // Without a format the library writes the other cells of the range as
    // plain blanks; the top-left cell then takes the text and the style.
    check(worksheet_merge_range(_sheet, row0(first_row), col0(first_col), row0(last_row), col0(last_col), "",
                                nullptr),
          "merged range");
    // Must follow the merge, which writes the top-left cell itself and would overwrite the text.
    text(first_row, first_col, s, style);
}

void Sheet::column_width(int first_col, int last_col, double width) {
    const lxw_col_t first = col0(first_col);
    const lxw_col_t last = col0(last_col);
    for (lxw_col_t c = first; c <= last; ++c) {
        // Later calls replace earlier ones column by column: widths 10 for columns 1 to 3, then 20
        // for column 2, leave 10, 20, 10 under keys 0 to 2.
        _widths[c] = width;
    }
}

// The library keeps every call as its own entry, and overlapping entries make
// a file Excel repairs: one call per run of equal widths.
void Sheet::write_widths() {
    for (auto it = _widths.begin(); it != _widths.end();) {
        const auto [first, width] = *it;
        int last = first;
        // The iterator advances even when the test fails, so it already stands on the next run's
        // first column. Keys 0 and 1 at width 10, then 2 and 4 at width 20, give the entries 0-1,
        // 2-2 and 4-4: the gap at 3 splits the last two.
        while (++it != _widths.end() && it->first == last + 1 && it->second == width) {
            last = it->first;
        }
        check(worksheet_set_column(_sheet, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(last), width,
                                   nullptr),
              "column width");
    }
}

void Sheet::line_chart(const LineChart& spec) {
    lxw_chart* chart = workbook_add_chart(_book._book, LXW_CHART_LINE);
    if (chart == nullptr) {
        throw Error("cannot add a chart");
    }
    chart_set_style(chart, static_cast<std::uint8_t>(spec.style));
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    if (!spec.y_title.empty()) {
        chart_axis_set_name(chart->y_axis, spec.y_title.c_str());
    }
    if (!spec.x_title.empty()) {
        chart_axis_set_name(chart->x_axis, spec.x_title.c_str());
    }
    // Created without ranges; the values are set below from numbers, so no range formula has to be
    // built or the sheet name quoted here.
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    if (series == nullptr) {
        throw Error("cannot add a chart series");
    }
    const lxw_col_t col = col0(spec.column);
    // The chart refers to cells of this same sheet: column 4 with rows 31 to 33 becomes column 3,
    // rows 30 to 32, which is D31:D33 and three points.
    chart_series_set_values(series, _name.c_str(), row0(spec.first_row), col, row0(spec.last_row), col);
    chart_series_set_marker_type(series, LXW_CHART_MARKER_CIRCLE);
    lxw_chart_fill marker_fill{.color = spec.color, .none = 0, .transparency = 0};
    chart_series_set_marker_fill(series, &marker_fill);
    lxw_chart_line marker_line{.color = spec.color, .none = 0, .width = 0, .dash_type = 0, .transparency = 0};
    chart_series_set_marker_line(series, &marker_line);
    lxw_chart_line line{.color = spec.color,
                        .none = 0,
                        .width = static_cast<float>(spec.line_width_pt),
                        .dash_type = 0,
                        .transparency = 0};
    chart_series_set_line(series, &line);
    chart_series_set_smooth(series, LXW_TRUE);
    check(worksheet_insert_chart(_sheet, row0(spec.anchor_row), col0(spec.anchor_col), chart), "chart");
}

}  // namespace xlsx
