#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "plot/Figure.h"
#include "plot/Renderer.h"
#include "plot/Save.h"

using namespace plot;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("plot_render_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The chart's look: grey face, a curve, reference lines, labels, a legend.
void fill(Figure& fig) {
  auto ax = fig.add_subplot();
  ax->set_title("TORQUE VS TIME");
  ax->set_xlabel("TIME [sec]");
  ax->set_ylabel("TORQUE [ cNm ]");
  ax->plot({0, 0.5, 1, 1.5, 2}, {0, 80, 150, 120, 10}, {.color = "#5a9ced", .width = 0.9, .label = "01"});
  ax->axhline(100, {.color = "red", .width = 0.9});
  ax->axhline(150, {.color = "#219633", .width = 0.7, .style = LS_DASHED});
  ax->text(2.5, 97, "Torque Min: 100.0", {.color = "red", .ha = HA_RIGHT, .va = VA_TOP, .family = "serif", .size = "small"});
  ax->text(0.95, 0.95, "CM:  1.5", {.color = "dimgray", .ha = HA_RIGHT, .va = VA_TOP, .family = "Calibri", .coords = COORDS_AXES});
  ax->set_xlim(0, 2.5);
  ax->set_ylim(0, 250);
  ax->legend();
}

uint32_t pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
}

// The figure with its axes showing 0..10 on both axes.
cairo_surface_t* render_ten_by_ten(Renderer& r, Figure& fig) {
  fig.axes()->set_xlim(0, 10);
  fig.axes()->set_ylim(0, 10);
  return r.render_image(fig);
}

}  // namespace

class PlotRender : public ::testing::Test {
 protected:
  void SetUp() override { use_style("ggplot"); }
  void TearDown() override { use_style("default"); }
};

TEST_F(PlotRender, SavesPngSvgPdf) {
  TempDir dir;
  Figure fig(900, 500);
  fill(fig);
  const struct {
    const char* name;
    const char* magic;
  } rows[] = {{"figure.png", "\x89PNG"}, {"figure.svg", "<?xml"}, {"figure.pdf", "%PDF"}, {"FIGURE.PDF", "%PDF"}};
  for (const auto& r : rows) {
    const fs::path p = dir.path / r.name;
    save_figure(fig, p.string());
    const std::string bytes = read_all(p);
    EXPECT_GT(bytes.size(), 1000u) << r.name;
    EXPECT_EQ(bytes.rfind(r.magic, 0), 0u) << r.name;
  }
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir.path / "figure.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 900);
  EXPECT_EQ(cairo_image_surface_get_height(png), 500);
  Renderer r;
  const Box b = compute_layout(fig, r).tf.box;
  // Inside the axes, between grid lines and away from the curve: the face.
  EXPECT_EQ(pixel(png, static_cast<int>(b.x + b.w * 0.3), static_cast<int>(b.y + b.h * 0.07)), 0xE5E5E5u);
  EXPECT_EQ(pixel(png, 2, 2), 0xFFFFFFu) << "figure face outside the axes";
  cairo_surface_destroy(png);
  // Whatever the writer names its temporaries, none may stay: the folder
  // holds the saved figures and nothing else.
  std::set<std::string> names, saved;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  for (const auto& r : rows) saved.insert(r.name);
  EXPECT_EQ(names, saved) << "a temporary was left behind";
}

TEST_F(PlotRender, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  Figure fig(300, 200);
  fill(fig);
  const fs::path old = dir.path / "keep.txt";
  std::ofstream(old) << "old contents";
  const struct {
    const char* name;
    fs::path path;
  } rows[] = {{"unknown extension", old}, {"missing folder", dir.path / "no" / "f.png"}};
  for (const auto& r : rows) EXPECT_THROW(save_figure(fig, r.path.string()), std::runtime_error) << r.name;
  EXPECT_EQ(read_all(old), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
  // An explicit format writes whatever the name says, replacing the file whole.
  save_figure(fig, old.string(), FORMAT_SVG);
  EXPECT_EQ(read_all(old).rfind("<?xml", 0), 0u);
}

TEST_F(PlotRender, CurveIsClippedToTheAxes) {
  Figure fig(400, 300);
  auto ax = fig.add_subplot();
  ax->plot({-10, 10}, {5, 5}, {.color = "black", .width = 4});  // far wider than the view
  ax->set_xlim(0, 1);
  ax->set_ylim(0, 10);
  Renderer r;
  cairo_surface_t* img = r.render_image(fig);
  const Box b = r.last_layout().tf.box;
  const int y = static_cast<int>(r.last_layout().tf.py(5));
  EXPECT_EQ(pixel(img, static_cast<int>(b.x + b.w / 2), y), 0x000000u);
  EXPECT_EQ(pixel(img, static_cast<int>(b.x + b.w) + 3, y), 0xFFFFFFu) << "nothing drawn right of the axes";
}

TEST_F(PlotRender, DenseCurveDrawnByColumnsKeepsGaps) {
  // 20,000 points over a few hundred columns take the per-column path.
  Figure fig(400, 300);
  auto ax = fig.add_subplot();
  std::vector<double> x, y;
  for (int i = 0; i <= 20000; ++i) {
    const double xi = i * 0.0005;
    x.push_back(std::abs(xi - 5) < 0.2 ? NAN : xi);  // a gap around x = 5
    y.push_back(5 + 0.05 * ((i % 7) - 3));
  }
  ax->plot(x, y, {.color = "black", .width = 2});
  Renderer r;
  cairo_surface_t* img = render_ten_by_ten(r, fig);
  const Transform& tf = r.last_layout().tf;
  const int row = static_cast<int>(tf.py(5));
  const struct {
    const char* name;
    double x, y;
    bool dark;
  } rows[] = {{"on the curve", 2.5, 5, true},
              {"on the curve, right half", 7.5, 5, true},
              {"in the NaN gap", 5, 5, false},
              {"above the curve", 2.5, 7, false}};
  for (const auto& c : rows) {
    const uint32_t p = pixel(img, static_cast<int>(tf.px(c.x)), static_cast<int>(tf.py(c.y)));
    EXPECT_EQ(p == 0x000000u, c.dark) << c.name << " pixel " << std::hex << p << " row " << row;
  }
}

TEST_F(PlotRender, DenseCurveKeepsSoftEdges) {
  // A flat dense curve 2.5 pixels thick: its column bars end inside pixels,
  // which take a shade between the face and the curve, above and below.
  Figure fig(400, 300);
  auto ax = fig.add_subplot();
  std::vector<double> x(20001), y(20001, 5.0);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) * 0.0005;
  ax->plot(x, y, {.color = "black", .width = 1.8});
  Renderer r;
  cairo_surface_t* img = render_ten_by_ten(r, fig);
  const Transform& tf = r.last_layout().tf;
  const int col = static_cast<int>(tf.px(2.5)), mid = static_cast<int>(tf.py(5));
  int black = 0, shaded = 0;
  for (int row = mid - 4; row <= mid + 4; ++row) {
    const uint32_t p = pixel(img, col, row);
    black += p == 0x000000u;
    shaded += p != 0x000000u && p != 0xe5e5e5u;
  }
  EXPECT_GE(black, 1);
  EXPECT_LE(black, 3);
  EXPECT_EQ(shaded, 2) << "one part-covered pixel at either end";
}

TEST_F(PlotRender, TinyFiguresStillDraw) {
  // An unmapped Tk window reports 1 x 1: the layout must survive it.
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {40, 20}, {5000, 12}}) {
    Figure fig(w, h);
    fill(fig);
    Renderer r;
    cairo_surface_t* img = r.render_image(fig);
    EXPECT_EQ(cairo_image_surface_get_width(img), w);
    EXPECT_GE(r.last_layout().tf.box.w, 1) << w << "x" << h;
  }
}

TEST_F(PlotRender, CurveHandedOverWholeAtEveryPassDrawsLikeOneSet) {
  // A live chart gives the line its whole sample lists at every pass; the
  // points already drawn must not be reduced or copied again, yet the picture
  // and the bounds must be those of the final curve set at once.
  std::vector<double> t, y;
  for (int i = 0; i < 30000; ++i) {
    t.push_back(i * 1e-4);
    y.push_back(150 * std::sin(i * 1e-4) + 6 * ((i % 5) - 2));
  }
  Figure grown(500, 300), once(500, 300);
  auto ga = grown.add_subplot();
  auto oa = once.add_subplot();
  ga->set_xlim(0, 3.5);
  oa->set_xlim(0, 3.5);
  auto gl = ga->plot({}, {}, {.color = "black"});
  auto ol = oa->plot({}, {}, {.color = "black"});
  Renderer gr, orr;
  std::vector<double> tp, yp;
  for (size_t n = 0; n < t.size(); n += 997) {
    tp.assign(t.begin(), t.begin() + static_cast<long>(n));
    yp.assign(y.begin(), y.begin() + static_cast<long>(n));
    gl->set_data(tp, yp);
    if (n % 3 == 0) gl->set_data(std::vector<double>(tp), std::vector<double>(yp));
    gr.render_image(grown);
  }
  const auto before = grown.revision();
  gl->set_data(tp, yp);
  EXPECT_EQ(grown.revision(), before) << "the same points again ask for no redraw";
  gl->set_data(t, y);
  ol->set_data(t, y);
  EXPECT_EQ(ga->get_ylim(), oa->get_ylim());
  cairo_surface_t* a = gr.render_image(grown);
  cairo_surface_t* b = orr.render_image(once);
  const int rows = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
  EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                        static_cast<size_t>(rows * stride)),
            0);
  // A changed earlier point is a new curve: bounds shrink back to it.
  gl->set_data(std::vector<double>{0, 1}, std::vector<double>{3, 4});
  EXPECT_EQ(ga->get_ylim(), (Limits{2.95, 4.05}));
}

TEST_F(PlotRender, ReferenceLinesAndGridAreCrisp) {
  // Thin horizontal lines at any height fill a whole pixel row in their own
  // colour instead of two pale half rows.
  for (const double y : {100.0, 133.3, 150.25, 165.7}) {
    Figure fig(640, 480);
    auto ax = fig.add_subplot();
    ax->axhline(y, {.color = "red", .width = 0.9});
    ax->set_ylim(0, 220);
    Renderer r;
    cairo_surface_t* img = r.render_image(fig);
    const Transform& tf = r.last_layout().tf;
    const int x = static_cast<int>(tf.box.x + tf.box.w / 3);
    bool solid = false;
    for (int row = static_cast<int>(tf.py(y)) - 2; row <= static_cast<int>(tf.py(y)) + 2; ++row)
      solid = solid || pixel(img, x, row) == 0xFF0000u;
    EXPECT_TRUE(solid) << "line at " << y;
    // The grid line of the first y tick above the bottom: pure white too.
    const Tick& t = r.last_layout().yticks.at(1);
    bool white = false;
    for (int row = static_cast<int>(t.pos) - 1; row <= static_cast<int>(t.pos) + 1; ++row)
      white = white || pixel(img, x + 7, row) == 0xFFFFFFu;
    EXPECT_TRUE(white) << "grid at " << t.label;
  }
}

TEST_F(PlotRender, DenseCurveInVectorFilesIsAStroke) {
  // Column bars would turn into a staircase when a PDF or SVG is zoomed.
  TempDir dir;
  Figure fig(400, 300);
  auto ax = fig.add_subplot();
  std::vector<double> x, y;
  for (int i = 0; i < 20000; ++i) {
    x.push_back(i * 1e-4);
    y.push_back(std::sin(i * 1e-3));
  }
  ax->plot(x, y, {.color = "#5a9ced"});
  const fs::path p = dir.path / "dense.svg";
  save_figure(fig, p.string());
  const std::string svg = read_all(p);
  size_t strokes = 0, fills = 0;
  for (const char* colour : {"35.294118%,61.176471%,92.941176%", "90,156,237"})
    for (size_t at = svg.find(colour); at != std::string::npos; at = svg.find(colour, at + 1)) {
      const size_t style = svg.rfind("style=\"", at);
      const std::string head = svg.substr(style, at - style);
      (head.find("stroke:rgb(") != std::string::npos ? strokes : fills) += 1;
    }
  EXPECT_GE(strokes, 1u);
  EXPECT_EQ(fills, 0u);
}
