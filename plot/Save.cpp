/*
 * Turns a figure into the bytes of a PNG, SVG or PDF and passes them to the file helper.
 * save_figure settles the format before anything is drawn; figure_bytes then renders with a
 * Renderer of its own while cairo's output gathers in a string through append_bytes. Cairo reports
 * errors as statuses, which check turns into exceptions, and save_figure puts the path in front of
 * their text.
 */
#include "plot/Save.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "files/ReplaceFile.h"
#include "plot/Figure.h"
#include "plot/Renderer.h"

namespace plot {
namespace {

// Cairo calls this for each piece of output, in order; closure is the address of the string in
// figure_bytes.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t st) {
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(st));
}

// The whole file in memory first: the file helper then replaces the old file in one step.
std::string figure_bytes(const Figure& fig, FileFormat_e format) {
    std::string bytes;
    Renderer r;
    if (format == FORMAT_PNG) {
        check(cairo_surface_write_to_png_stream(r.render_image(fig), append_bytes, &bytes));
        return bytes;
    }
    // Vector surfaces are sized in points, 72 to the inch: 640 pixels at 100 dpi become 460.8
    // points. The cairo_scale below lets render() go on drawing in figure pixels.
    const double pt = 72.0 / fig.dpi();
    const double w = fig.width() * pt, h = fig.height() * pt;
    cairo_surface_t* s = format == FORMAT_SVG ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, w, h)
                                              : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pt, pt);
    r.render(fig, cr);
    cairo_show_page(cr);
    const cairo_status_t draw_status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what cairo still holds, so bytes is complete only now, and the surface
    // status read next covers that last output too.
    cairo_surface_finish(s);
    const cairo_status_t surface_status = cairo_surface_status(s);
    cairo_surface_destroy(s);
    // May throw, hence after both cairo objects are released. A drawing error goes first.
    check(draw_status != CAIRO_STATUS_SUCCESS ? draw_status : surface_status);
    return bytes;
}

}  // namespace

std::optional<FileFormat_e> format_from_path(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "run.1/plot" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") return FORMAT_PNG;
    if (ext == "svg") return FORMAT_SVG;
    if (ext == "pdf") return FORMAT_PDF;
    return std::nullopt;
}

void save_figure(const Figure& fig, const std::string& path, std::optional<FileFormat_e> format) {
    if (!format) format = format_from_path(path);
    if (!format) throw std::runtime_error("unsupported file type: " + path + " (use .png, .svg or .pdf)");
    std::string bytes;
    try {
        bytes = figure_bytes(fig, *format);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    files::replace_file(path, bytes);  // its errors name the path and the reason
}

}  // namespace plot
