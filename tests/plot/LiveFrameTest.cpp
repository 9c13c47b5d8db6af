// Live frames drawn over the last one show exactly what a whole render shows,
// and the rectangle they report holds every pixel that changed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "plot/Figure.h"
#include "plot/Renderer.h"

using namespace plot;

namespace {

// Pixels as the window's back buffer holds them: RGB24.
struct Image {
    cairo_surface_t* s;
    Image(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)) {}
    ~Image() { cairo_surface_destroy(s); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    uint32_t at(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
    }
    uint32_t* row(int y) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    }
};

// Empty when equal, else how many pixels differ and where the first one is.
std::string differences(const Image& a, const Image& b) {
    cairo_surface_flush(a.s);
    cairo_surface_flush(b.s);
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    size_t n = 0;
    std::ostringstream first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y) && n++ == 0)
                first << std::hex << " first at (" << std::dec << x << "," << y << "): " << std::hex << a.at(x, y)
                      << " vs " << b.at(x, y);
    if (n == 0) return "";
    return std::to_string(n) + " pixels differ;" + first.str();
}

// The window beside the back buffer: it gets only the rectangle a frame reports.
void send(Image& window, Image& frame, const Box& changed) {
    cairo_surface_flush(frame.s);
    for (int y = static_cast<int>(changed.y); y < static_cast<int>(changed.y + changed.h); ++y)
        std::memcpy(window.row(y) + static_cast<int>(changed.x), frame.row(y) + static_cast<int>(changed.x),
                    static_cast<size_t>(changed.w) * sizeof(uint32_t));
    cairo_surface_mark_dirty(window.s);
}

// The live chart's look with something over the curves: a reference line
// under them and one over them, labels in data and axes coordinates, a legend.
struct Scene {
    Figure fig{500, 300};
    std::shared_ptr<Axes> ax = fig.add_subplot();
    std::shared_ptr<HLine> low, high;
    std::shared_ptr<Line> dense, sparse;
    std::shared_ptr<Text> label;

    Scene() {
        ax->set_title("TORQUE VS TIME");
        ax->set_xlabel("TIME [sec]");
        ax->set_ylabel("TORQUE [ cNm ]");
        low = ax->axhline(20, {.color = "red", .width = 0.9});
        std::vector<double> t, y;
        for (int i = 0; i < 3000; ++i) {
            t.push_back(i * 1e-3);
            y.push_back(30 + 10 * std::sin(i * 0.05) + 4 * std::sin(i * 0.9));
        }
        dense = ax->plot(t, y, {.color = "#5a9ced", .width = 0.9, .label = "01 live"});
        sparse = ax->plot({0, 1, 2}, {5, 12, 8}, {.color = "black", .width = 1.5, .style = LS_DASHED, .label = "02"});
        high = ax->axhline(40, {.color = "#219633", .width = 0.7, .style = LS_DASHED});
        label = ax->text(4.5, 30, "Torque Target: 30.0",
                         {.color = "red", .ha = HA_RIGHT, .va = VA_CENTER, .family = "serif", .size = "small"});
        ax->text(0.05, 0.05, "CM: 1.5", {.color = "dimgray", .coords = COORDS_AXES});
        ax->set_xlim(0, 10);
        ax->set_ylim(0, 100);
        ax->legend();
    }
    // The dense curve's last x that is no gap.
    double last_t() const {
        double t0 = 0;
        for (double t : dense->x())
            if (std::isfinite(t)) t0 = t;
        return t0;
    }
    // n points of the dense curve from its last x on, dx apart, around y.
    void grow(int n, double dx, double y) {
        std::vector<double> t, v;
        const double t0 = last_t();
        for (int i = 1; i <= n; ++i) {
            t.push_back(t0 + i * dx);
            v.push_back(y + 6 * std::sin(i * 0.7));
        }
        dense->append(t, v);
    }
};

// COLUMNS: a strip of the axes box under half its width; BOX: within the box.
enum Kind_e { COLUMNS, BOX, WHOLE };
struct Step {
    const char* name;
    std::function<void()> change;
    Kind_e kind;
};

// Each step changes the scene, then one live frame is drawn over the last
// and compared with the same scene rendered whole; exact, no tolerance: both
// draw the same shapes on the same pixels, the live one clipped to whole pixels.
void check_frames(Scene& s, const std::vector<Step>& steps) {
    Renderer live;
    std::unique_ptr<Image> frame, window;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const bool resized = !frame || frame->width() != s.fig.width() || frame->height() != s.fig.height();
        if (resized) {
            frame = std::make_unique<Image>(s.fig.width(), s.fig.height());
            window = std::make_unique<Image>(s.fig.width(), s.fig.height());
        }
        cairo_t* cr = cairo_create(frame->s);
        const Box changed = live.render_frame(s.fig, cr, !resized);
        cairo_destroy(cr);
        send(*window, *frame, changed);

        Image whole(s.fig.width(), s.fig.height());
        cr = cairo_create(whole.s);
        Renderer().render(s.fig, cr);
        cairo_destroy(cr);
        EXPECT_EQ(differences(*window, whole), "") << "the window after the frame against a whole render";

        const Box& box = live.last_layout().tf.box;
        if (step.kind == WHOLE) {
            EXPECT_EQ(changed, (Box{0, 0, static_cast<double>(s.fig.width()), static_cast<double>(s.fig.height())}));
        } else {
            EXPECT_TRUE(changed.w == 0 || (changed.x >= box.x && changed.x + changed.w <= box.x + box.w &&
                                           changed.y == box.y && changed.h == box.h))
                << "within the box: " << changed.x << "+" << changed.w;
            if (step.kind == COLUMNS) {
                EXPECT_LT(changed.w, box.w / 2) << "only the new points' columns: " << changed.x << "+" << changed.w;
            }
        }
    }
}

class PlotLiveFrame : public ::testing::Test {
protected:
    void SetUp() override { use_style("ggplot"); }
    void TearDown() override { use_style("default"); }
};

}  // namespace

TEST_F(PlotLiveFrame, DrawsWhatAWholeRenderDraws) {
    Scene s;
    const std::vector<Step> steps = {
        {"first frame", [] {}, WHOLE},
        {"250 points inside the last drawn column", [&] { s.grow(250, 1e-6, 30); }, COLUMNS},
        {"the curve runs on under the label and the upper line", [&] { s.grow(400, 2e-3, 38); }, COLUMNS},
        {"a jump far up and back down within two columns",
         [&] {
             s.dense->append(std::vector<double>{s.dense->x().back() + 1e-4, s.dense->x().back() + 2e-4},
                             std::vector<double>{95, 1});
         },
         COLUMNS},
        {"a gap, then more points",
         [&] {
             const double t = s.dense->x().back();
             const double nan = std::numeric_limits<double>::quiet_NaN();
             s.dense->append(std::vector<double>{nan, t + 0.05, t + 0.06}, std::vector<double>{nan, 50, 52});
             s.grow(100, 2e-3, 50);
         },
         COLUMNS},
        // A slanted stroke that the strip's sides would cut: the box is drawn.
        {"the dashed sparse curve grows by a point",
         [&] { s.sparse->append(std::vector<double>{2.7}, std::vector<double>{15}); }, BOX},
        {"nothing but a gap appended", [&] { s.dense->append(std::vector<double>{NAN}, std::vector<double>{NAN}); },
         COLUMNS},
        {"the curve handed over whole, 250 points longer",
         [&] {
             std::vector<double> t = s.dense->x().to_vector(), y = s.dense->y().to_vector();
             const double t0 = s.last_t();
             for (int i = 1; i <= 250; ++i) t.push_back(t0 + i * 1e-3), y.push_back(50 + (i % 9));
             s.dense->set_data(std::move(t), std::move(y));
         },
         COLUMNS},
        {"limits move", [&] { s.ax->set_xlim(0, 8); }, WHOLE},
        {"the curve grows under the new limits", [&] { s.grow(250, 2e-3, 45); }, COLUMNS},
        {"the curve runs out of the box", [&] { s.grow(200, 2e-2, 45); }, COLUMNS},
        {"the label moves", [&] { s.label->set_x(5.5); }, WHOLE},
        {"the reference line under the curves moves", [&] { s.low->set_y(25); }, WHOLE},
        {"wider limits", [&] { s.ax->set_xlim(0, 14); }, WHOLE},
        {"and grows on", [&] { s.grow(250, 2e-3, 40); }, COLUMNS},
        {"resized", [&] { s.fig.set_size_px(560, 340); }, WHOLE},
        {"grows at the new size", [&] { s.grow(250, 2e-3, 20); }, COLUMNS},
        // Back over drawn columns: the new points are joined by slanted strokes
        // inside the strip; the next strip cuts them, so the box is drawn.
        {"x runs back over drawn columns",
         [&] {
             const double t = s.dense->x().back();
             s.dense->append(std::vector<double>{t - 0.05, t - 0.02, t + 0.01}, std::vector<double>{30, 10, 33});
         },
         COLUMNS},
        {"grows beside those strokes", [&] { s.grow(20, 1e-3, 20); }, BOX},
        {"the sparse curve becomes dense",
         [&] {
             std::vector<double> t, y;
             for (int i = 1; i <= 1500; ++i) t.push_back(2.7 + i * 1e-3), y.push_back(15 + (i % 7));
             s.sparse->append(t, y);
         },
         BOX},
    };
    check_frames(s, steps);
}

// The live curve drawn from points its owner keeps (the measure): the
// owner's appends cost the new columns once the line is told, an edit in
// place is drawn whole, told or not (a finished curve's line is never told).
TEST_F(PlotLiveFrame, DrawsPointsItSharesAsTheOwnerChangesThem) {
    Scene s;
    auto points = std::make_shared<Points>(s.dense->x(), s.dense->y());
    s.dense->share_data(points);
    const auto grow = [&](int n, double dx, double y) {
        const double t0 = points->x().back();
        for (int i = 1; i <= n; ++i) points->append(t0 + i * dx, y + 6 * std::sin(i * 0.7));
    };
    const std::vector<Step> steps = {
        {"first frame", [] {}, WHOLE},
        {"the owner appends, the line is told",
         [&] {
             grow(250, 2e-3, 30);
             s.dense->sync();
         },
         COLUMNS},
        {"the peak raised in place, the line is told",
         [&] {
             points->set(1200, points->x()[1200], 90);
             s.dense->sync();
         },
         WHOLE},
        {"a point lowered in place, the line not told", [&] { points->set(900, points->x()[900], 2); }, WHOLE},
        // The line hears of that edit only now: the frame is drawn whole once more.
        {"the owner appends again, the line is told",
         [&] {
             grow(250, 2e-3, 40);
             s.dense->sync();
         },
         WHOLE},
        {"and once more",
         [&] {
             grow(250, 2e-3, 35);
             s.dense->sync();
         },
         COLUMNS},
        {"limits move", [&] { s.ax->set_xlim(0, 8); }, WHOLE},
        {"emptied and started afresh",
         [&] {
             points->clear();
             for (int i = 0; i < 2000; ++i) points->append(3 + i * 1e-3, 20 + (i % 13));
             s.dense->sync();
         },
         WHOLE},
        {"and grows on",
         [&] {
             grow(300, 2e-3, 25);
             s.dense->sync();
         },
         COLUMNS},
    };
    check_frames(s, steps);
}
