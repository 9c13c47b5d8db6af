#include "plot/Save.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "plot/Figure.h"
#include "plot/Renderer.h"

namespace plot {
namespace {

struct Sink {
    int fd = -1;
    int error = 0;
};

cairo_status_t write_all(void* closure, const unsigned char* data, unsigned int length) {
    auto* s = static_cast<Sink*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(s->fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            s->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Status of the drawing itself, then of the bytes that left for the file.
void check(cairo_status_t st, const Sink& sink) {
    if (sink.error) throw std::runtime_error(std::strerror(sink.error));
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(st));
}

void write_figure(const Figure& fig, FileFormat_e format, Sink& sink) {
    Renderer r;
    if (format == FORMAT_PNG) {
        cairo_surface_t* img = r.render_image(fig);
        check(cairo_surface_write_to_png_stream(img, write_all, &sink), sink);
        return;
    }
    const double pt = 72.0 / fig.dpi();
    const double w = fig.width() * pt, h = fig.height() * pt;
    cairo_surface_t* s = format == FORMAT_SVG ? cairo_svg_surface_create_for_stream(write_all, &sink, w, h)
                                              : cairo_pdf_surface_create_for_stream(write_all, &sink, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pt, pt);
    r.render(fig, cr);
    cairo_show_page(cr);
    const cairo_status_t draw_status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    const cairo_status_t surface_status = cairo_surface_status(s);
    cairo_surface_destroy(s);
    check(draw_status != CAIRO_STATUS_SUCCESS ? draw_status : surface_status, sink);
}

mode_t new_file_mode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<FileFormat_e> format_from_path(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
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
    const mode_t mode = new_file_mode(path);
    std::vector<char> tmp(path.begin(), path.end());
    const char suffix[] = ".partXXXXXX";
    tmp.insert(tmp.end(), suffix, suffix + sizeof suffix);
    Sink sink;
    sink.fd = ::mkstemp(tmp.data());
    if (sink.fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    try {
        write_figure(fig, *format, sink);
        if (::fchmod(sink.fd, mode) != 0 || ::fsync(sink.fd) != 0) throw std::runtime_error(std::strerror(errno));
        const int fd = sink.fd;
        sink.fd = -1;
        if (::close(fd) != 0) throw std::runtime_error(std::strerror(errno));
        if (::rename(tmp.data(), path.c_str()) != 0) throw std::runtime_error(std::strerror(errno));
    } catch (const std::exception& e) {
        if (sink.fd >= 0) ::close(sink.fd);
        ::unlink(tmp.data());
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace plot
