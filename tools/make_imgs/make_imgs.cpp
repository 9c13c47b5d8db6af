// Draws the program's pictures into imgs/. Run through tools/make_imgs/run.sh.
// PNG through cairo, GIF through a Tk photo, the window icon as a
// hand-written ICO (32-bit BMP entries, which the Img package's reader takes).
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tk/Tk.h"

namespace {

using Draw = std::function<void(cairo_t*, double w, double h)>;

// Channels run from 0 to 1, as cairo expects, and are not multiplied by alpha.
struct Rgba {
    double r, g, b, a = 1.0;
};
// Splits 0xRRGGBB: 0xfc2626 gives r = 252/255 and g = b = 38/255. Alpha is passed apart and is not
// read from v.
Rgba hex(unsigned v, double a = 1.0) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, a};
}
void set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without a new sub-path cairo would draw a line from the current point to the first arc. The
    // arcs run clockwise from the top right corner and cairo joins them with the straight sides.
    // With r = h / 2 the result is a pill.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The caller owns the returned surface and must destroy it. The flush finishes pending drawing so
// that pixels() can read the memory directly.
cairo_surface_t* render(int w, int h, const Draw& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    draw(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Un-premultiplied 0xAARRGGBB words, row by row.
std::vector<std::uint32_t> pixels(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Rows are addressed by cairo's stride, not by w * 4, because cairo chooses the row length;
    // the output is packed without gaps.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        auto row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            unsigned a = p >> 24;
            // Cairo stores colours multiplied by alpha. This divides it out again, rounded to
            // nearest: alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives
            // 0 instead of a division by zero, and the cap at 255 keeps a channel from spilling
            // into its neighbour.
            auto un = [a](unsigned c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
            out.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
        }
    }
    return out;
}

void png(const std::string& path, int w, int h, const Draw& draw) {
    cairo_surface_t* s = render(w, h, draw);
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
    cairo_surface_destroy(s);
}

// Needs a live Tk interpreter, since the photo image does the encoding.
void gif(const std::string& path, int w, int h, const Draw& draw) {
    cairo_surface_t* s = render(w, h, draw);
    auto px = pixels(s);
    tk::Photo p = tk::Photo::blank(w, h);
    // The row length is exactly w * 4 because pixels() leaves no padding.
    p.put(reinterpret_cast<const std::uint8_t*>(px.data()), w, h, w * 4, tk::Photo::Pixels_e::ARGB32);
    p.write(path, "gif");
    cairo_surface_destroy(s);
}

// Low byte first, the order ICO and BMP use whatever the host's own order is; put_u32 builds on
// it.
void put_u16(std::string& b, unsigned v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& b, std::uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

// One BMP icon entry: header, bottom-up BGRA rows, then the 1-bit AND mask.
std::string bmp_entry(int size, const Draw& draw) {
    cairo_surface_t* s = render(size, size, draw);
    auto px = pixels(s);
    cairo_surface_destroy(s);
    std::string b;
    // The header's own length in bytes. The fields that follow must keep this order and width.
    put_u32(b, 40);
    put_u32(b, static_cast<std::uint32_t>(size));
    put_u32(b, static_cast<std::uint32_t>(size * 2));  // colour rows + mask rows
    // One plane, then 32 bits per pixel. The first zero after them means uncompressed; the other
    // zeros leave the optional fields unset.
    put_u16(b, 1);
    put_u16(b, 32);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    // Each 0xAARRGGBB word goes out low byte first, which yields the B, G, R, A order.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put_u32(b, px[static_cast<std::size_t>(y * size + x)]);
    // Mask rows are padded to whole 32-bit words: size 16 takes 4 bytes a row, size 48 takes ((48
    // + 31) / 32) * 4 = 8.
    const int mask_stride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(mask_stride), '\0');
        // Sets a bit only where the pixel is fully transparent. The leftmost pixel is the highest
        // bit, so x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < size; ++x)
            if ((px[static_cast<std::size_t>(y * size + x)] >> 24) == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        b += row;
    }
    return b;
}

void ico(const std::string& path, const std::vector<int>& sizes, const Draw& draw) {
    // The entries are built first because the directory, which precedes them in the file, must
    // state their lengths and offsets.
    std::vector<std::string> entries;
    for (int s : sizes) entries.push_back(bmp_entry(s, draw));
    std::string out;
    // The file header: a reserved zero, type 1 for an icon, then the number of images.
    put_u16(out, 0);
    put_u16(out, 1);
    put_u16(out, static_cast<unsigned>(sizes.size()));
    // Image data begins after the 6-byte header and one 16-byte record per image. Three sizes give
    // 6 + 48 = 54; a 16-pixel entry is 40 + 1024 + 64 = 1128 bytes, so the second image starts at
    // 1182.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Width and height have one byte each, and the format writes 256 as 0.
        out.push_back(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(0);
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, 32);
        put_u32(out, static_cast<std::uint32_t>(entries[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    // Must follow the order of the directory, whose offsets were summed in that order.
    for (const auto& e : entries) out += e;
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

// --- the pictures ---

const Rgba kOk = hex(0x138a1b), kNok = hex(0xfc2626), kSlate = hex(0x708090), kTrackOff = hex(0xb8bec6);

// A pill switch: track and round knob, on = green with the knob right.
Draw toggle(bool on, Rgba background) {
    return [on, background](cairo_t* cr, double w, double h) {
        // With alpha 0 nothing is painted and the corners stay transparent, as the PNG versions
        // need; the GIF versions pass an opaque colour.
        if (background.a > 0) {
            set(cr, background);
            cairo_paint(cr);
        }
        // The margin leaves room for the outline, half of which falls outside the path. At 40 by
        // 20 the track is 18 high with r = 9.
        double m = 1.0, th = h - 2 * m, r = th / 2;
        rounded_rect(cr, m, m, w - 2 * m, th, r);
        set(cr, on ? kOk : kTrackOff);
        // Keeps the path so that the stroke below outlines the same shape.
        cairo_fill_preserve(cr);
        set(cr, on ? hex(0x0e6a14) : hex(0x8d949c));
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        // The knob is centred on the track's rounded end: at width 40, kx is 30 when on and 10
        // when off, with radius 6.5.
        double kr = r - 2.5, kx = on ? w - m - r : m + r;
        cairo_arc(cr, kx, h / 2, kr, 0, 2 * M_PI);
        set(cr, hex(0xffffff));
        cairo_fill_preserve(cr);
        set(cr, hex(0x5f6670, 0.6));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    };
}

void key_base(cairo_t* cr, double w, double h, Rgba fill) {
    rounded_rect(cr, 1, 1, w - 2, h - 2, 5);
    set(cr, fill);
    cairo_fill(cr);
}

// Backspace: a left-pointing key outline with an x inside, white.
void draw_delete(cairo_t* cr, double w, double h) {
    key_base(cr, w, h, kSlate);
    // l is the point on the left, and tip is the x where the slanted edges meet the box. At 28 by
    // 28 they are 5.04 and 9.52.
    double l = w * 0.18, r = w * 0.84, t = h * 0.3, b = h * 0.7, tip = w * 0.34;
    cairo_move_to(cr, l, h / 2);
    cairo_line_to(cr, tip, t);
    cairo_line_to(cr, r, t);
    cairo_line_to(cr, r, b);
    cairo_line_to(cr, tip, b);
    cairo_close_path(cr);
    set(cr, hex(0xffffff));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Centres the x on the box without its point, shifted one unit right.
    double cx = (tip + r) / 2 + 1, cy = h / 2, d = h * 0.1;
    cairo_move_to(cr, cx - d, cy - d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_move_to(cr, cx + d, cy - d);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Shift: a hollow upward arrow, white.
void draw_shift(cairo_t* cr, double w, double h) {
    key_base(cr, w, h, kSlate);
    double cx = w / 2;
    cairo_move_to(cr, cx, h * 0.18);
    cairo_line_to(cr, w * 0.82, h * 0.52);
    cairo_line_to(cr, w * 0.64, h * 0.52);
    cairo_line_to(cr, w * 0.64, h * 0.8);
    cairo_line_to(cr, w * 0.36, h * 0.8);
    cairo_line_to(cr, w * 0.36, h * 0.52);
    cairo_line_to(cr, w * 0.18, h * 0.52);
    cairo_close_path(cr);
    set(cr, hex(0xffffff));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Also leaves a white, round-ended pen set on cr, which draw_ok and draw_x rely on for their
// strokes. The width is 3.08 at 28 pixels and never below 2.
void disc(cairo_t* cr, double w, double h, Rgba fill) {
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 1, 0, 2 * M_PI);
    set(cr, fill);
    cairo_fill(cr);
    set(cr, hex(0xffffff));
    cairo_set_line_width(cr, std::max(2.0, w * 0.11));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void draw_ok(cairo_t* cr, double w, double h) {
    disc(cr, w, h, kOk);
    cairo_move_to(cr, w * 0.28, h * 0.52);
    cairo_line_to(cr, w * 0.44, h * 0.68);
    cairo_line_to(cr, w * 0.73, h * 0.35);
    cairo_stroke(cr);
}

void draw_x(cairo_t* cr, double w, double h) {
    disc(cr, w, h, kNok);
    double a = 0.32, b = 0.68;
    cairo_move_to(cr, w * a, h * a);
    cairo_line_to(cr, w * b, h * b);
    cairo_move_to(cr, w * b, h * a);
    cairo_line_to(cr, w * a, h * b);
    cairo_stroke(cr);
}

// The window icon: a torque dial with a red needle past its scale.
void draw_icon(cairo_t* cr, double w, double h) {
    // Everything scales with r, which is 7.5 at 16 pixels and 23.5 at 48; the minimum widths below
    // keep thin parts visible at the small size.
    double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 0.5;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    set(cr, hex(0x2f4f6f));
    cairo_fill(cr);
    // Cairo's angles grow clockwise from the right, so this runs from lower left over the top to
    // lower right: 270 degrees, open at the bottom.
    cairo_arc(cr, cx, cy, r * 0.78, 0.75 * M_PI, 2.25 * M_PI);
    set(cr, hex(0xffffff));
    cairo_set_line_width(cr, std::max(1.2, r * 0.16));
    cairo_stroke(cr);
    // Repaints the last 54 degrees of the scale in green, with the same line width.
    cairo_arc(cr, cx, cy, r * 0.78, 1.95 * M_PI, 2.25 * M_PI);
    set(cr, kOk);
    cairo_stroke(cr);
    // Points right and 27 degrees upward, 18 degrees before the green part begins.
    double ang = 1.85 * M_PI;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * 0.72 * std::cos(ang), cy + r * 0.72 * std::sin(ang));
    set(cr, kNok);
    cairo_set_line_width(cr, std::max(1.5, r * 0.14));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Drawn last so that the hub covers the needle's inner end.
    cairo_arc(cr, cx, cy, std::max(1.2, r * 0.14), 0, 2 * M_PI);
    set(cr, hex(0xffffff));
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_imgs <imgs folder>\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        // Must come before the gif() calls, which create Tk photos. The PNG and ICO pictures do
        // not use Tk.
        tk::Interp::create(argv[0]);
        const Rgba menu_bg = hex(0xd9d9d9);  // Tk's menu background on X11; GIF has no partial alpha
        png(dir + "/ToggleOn.PNG", 40, 20, toggle(true, {0, 0, 0, 0}));
        png(dir + "/ToggleOff.PNG", 40, 20, toggle(false, {0, 0, 0, 0}));
        gif(dir + "/toggle_on.gif", 30, 16, toggle(true, menu_bg));
        gif(dir + "/toggle_off.gif", 30, 16, toggle(false, menu_bg));
        png(dir + "/DeleteWhite.png", 28, 28, draw_delete);
        png(dir + "/ShiftWhite.png", 28, 28, draw_shift);
        png(dir + "/OkIcon.png", 28, 28, draw_ok);
        png(dir + "/XIconRed.png", 28, 28, draw_x);
        ico(dir + "/favicon.ico", {16, 32, 48}, draw_icon);
        tk::Interp::destroy();
    } catch (const std::exception& e) {
        std::cerr << "make_imgs: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
