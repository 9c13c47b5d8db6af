/*
 * Drives a navigation toolbar with made-up mouse events and checks the axis limits that come out.
 * A fixture holds a figure, its axes and a toolbar; each drag hands the toolbar a fresh transform
 * at the press, and the limits are then read back from the axes. A mode has to be chosen before
 * the press, as a drag without one leaves the view alone. Zooms and pans build up a history that
 * back, forward and home walk through. Saving is tested through replaceable dialog and error
 * callbacks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "plot/Figure.h"
#include "plot/NavigationToolbar.h"

using namespace plot;

namespace {

// Axes box 400 x 300 at (100, 50) showing x 0..10 and y 0..100.
Transform transform_of(const Axes& ax) {
  // One unit of x is 40 px and one of y is 3 px at the home limits, with pixel y growing
  // downwards: pixel (140, 80) is x = 40 / 40 = 1 and y = 100 - 30 / 3 = 90. The limits are read
  // at each call, so after a zoom the same pixels mean other values.
  return Transform{{100, 50, 400, 300}, ax.get_xlim(), ax.get_ylim()};
}

struct Nav {
  // Has to stay first: members are built in declaration order, and ax and tb are both made from
  // it.
  Figure fig;
  std::shared_ptr<Axes> ax = fig.add_subplot();
  NavigationToolbar tb{fig};
  int redraws = 0;
  Nav() {
    ax->set_xlim(0, 10);
    ax->set_ylim(0, 100);
    // The callback holds this, so a Nav must stay where it was built.
    tb.set_redraw([this] { ++redraws; });
  }
  // The only motion goes to the midpoint, so a zoom that ignored the release position would come
  // out too small.
  void drag(double x0, double y0, double x1, double y1) {
    tb.press(x0, y0, transform_of(*ax));
    tb.motion((x0 + x1) / 2, (y0 + y1) / 2);
    tb.release(x1, y1);
  }
  View view() const { return {ax->get_xlim(), ax->get_ylim()}; }
};

void expect_view(const View& got, const View& want, const std::string& row) {
  EXPECT_NEAR(got.x.lo, want.x.lo, 1e-9) << row;
  EXPECT_NEAR(got.x.hi, want.x.hi, 1e-9) << row;
  EXPECT_NEAR(got.y.lo, want.y.lo, 1e-9) << row;
  EXPECT_NEAR(got.y.hi, want.y.hi, 1e-9) << row;
}

const View kHome{{0, 10}, {0, 100}};
const View kZoomA{{1, 5}, {40, 90}};  // drag (140,80) -> (300,230)

}  // namespace

TEST(PlotNavigation, ZoomRectangleBecomesLimits) {
  struct Row {
    const char* name;
    double x0, y0, x1, y1;
    View want;
  } rows[] = {
      {"drag down-right", 140, 80, 300, 230, kZoomA},
      {"drag up-left gives the same", 300, 230, 140, 80, kZoomA},
      {"band clipped to the axes", 140, 80, 900, 900, {{1, 10}, {0, 90}}},
      {"4 px wide is ignored", 140, 80, 144, 230, kHome},
      {"4 px high is ignored", 140, 80, 300, 84, kHome},
      {"press outside the axes is ignored", 50, 80, 300, 230, kHome},
  };
  for (const auto& r : rows) {
    // A zoom changes both limits and history, so no row may inherit the toolbar of the row before.
    Nav n;
    n.tb.zoom();
    n.drag(r.x0, r.y0, r.x1, r.y1);
    expect_view(n.view(), r.want, r.name);
    EXPECT_FALSE(n.tb.rubber_band()) << r.name << ": band gone after release";
  }
}

TEST(PlotNavigation, RubberBandFollowsThePointer) {
  Nav n;
  n.tb.zoom();
  n.tb.press(140, 80, transform_of(*n.ax));
  n.tb.motion(300, 230);
  auto band = n.tb.rubber_band();
  ASSERT_TRUE(band);
  EXPECT_EQ(band->x, 140);
  EXPECT_EQ(band->w, 160);
  EXPECT_EQ(band->h, 150);
  expect_view(n.view(), kHome, "limits wait for the release");
}

TEST(PlotNavigation, InvertedAxisStaysInverted) {
  Nav n;
  n.ax->set_xlim(10, 0);
  n.tb.zoom();
  // Pixel 140 is now 10 - 1 = 9 and pixel 300 is 10 - 5 = 5; the left edge stays lo, even though
  // it is the larger value.
  n.drag(140, 80, 300, 230);
  EXPECT_NEAR(n.ax->get_xlim().lo, 9, 1e-9);
  EXPECT_NEAR(n.ax->get_xlim().hi, 5, 1e-9);
}

TEST(PlotNavigation, PanMovesTheViewWithThePointer) {
  Nav n;
  n.tb.pan();
  n.tb.press(300, 200, transform_of(*n.ax));
  n.tb.motion(340, 170);  // 40 px right = 1.0 in x, 30 px up = 10 in y
  expect_view(n.view(), {{-1, 9}, {-10, 90}}, "during the drag");
  n.tb.release(340, 170);
  n.tb.back();
  expect_view(n.view(), kHome, "back after a pan");
}

TEST(PlotNavigation, ModesAreExclusiveToggles) {
  Nav n;
  const struct {
    std::function<void(NavigationToolbar&)> act;
    NavMode_e want;
  } steps[] = {{[](auto& t) { t.zoom(); }, NAV_ZOOM}, {[](auto& t) { t.zoom(); }, NAV_NONE},
               {[](auto& t) { t.zoom(); }, NAV_ZOOM}, {[](auto& t) { t.pan(); }, NAV_PAN},
               {[](auto& t) { t.zoom(); }, NAV_ZOOM}, {[](auto& t) { t.pan(); }, NAV_PAN},
               {[](auto& t) { t.pan(); }, NAV_NONE}};
  int i = 0;
  // The steps share one toolbar, so each expected mode depends on the one before: zoom twice ends
  // in NAV_NONE, while pan during zoom switches straight to NAV_PAN.
  for (const auto& s : steps) {
    s.act(n.tb);
    EXPECT_EQ(n.tb.mode(), s.want) << "step " << i++;
  }
  n.drag(140, 80, 300, 230);
  expect_view(n.view(), kHome, "no mode: drags do nothing");
}

TEST(PlotNavigation, HistoryHomeBackForward) {
  Nav n;
  n.tb.zoom();
  // Within kZoomA a unit of x is 100 px and one of y 6 px, so the drag (200,110) -> (300,230)
  // gives x from 1 + 1 = 2 to 1 + 2 = 3 and y from 90 - 180 / 6 = 60 to 90 - 60 / 6 = 80.
  const View kZoomB{{2, 3}, {60, 80}};  // second zoom inside the first
  struct Step {
    const char* name;
    std::function<void(Nav&)> act;
    View want;
  } steps[] = {
      {"home with no history does nothing", [](Nav& m) { m.tb.home(); }, kHome},
      {"first zoom", [](Nav& m) { m.drag(140, 80, 300, 230); }, kZoomA},
      {"second zoom", [](Nav& m) { m.drag(200, 110, 300, 230); }, kZoomB},
      {"back", [](Nav& m) { m.tb.back(); }, kZoomA},
      {"back again", [](Nav& m) { m.tb.back(); }, kHome},
      {"back at the start stays", [](Nav& m) { m.tb.back(); }, kHome},
      {"forward", [](Nav& m) { m.tb.forward(); }, kZoomA},
      {"home", [](Nav& m) { m.tb.home(); }, kHome},
      {"forward after home", [](Nav& m) { m.tb.forward(); }, kZoomA},
      {"a new zoom drops the forward views", [](Nav& m) { m.drag(100, 50, 500, 350); }, kZoomA},
      {"forward has nothing left", [](Nav& m) { m.tb.forward(); }, kZoomA},
  };
  // Steps build on each other and can't be reordered. The drag over the whole box yields kZoomA's
  // own limits again, so it is the forward after it that shows kZoomB is gone.
  for (const auto& s : steps) {
    s.act(n);
    expect_view(n.view(), s.want, s.name);
  }
  EXPECT_GT(n.redraws, 0);
}

TEST(PlotNavigation, ClearedAxesStartANewHistory) {
  Nav n;
  n.tb.zoom();
  n.drag(140, 80, 300, 230);
  // One zoom leaves two entries: the view before it and the view after it.
  ASSERT_EQ(n.tb.history_size(), 2u);
  n.ax->clear();
  n.ax->set_xlim(0, 20);
  n.tb.home();
  EXPECT_EQ(n.ax->get_xlim(), (Limits{0, 20})) << "home must not bring back the old picture";
  EXPECT_EQ(n.tb.history_size(), 0u);
}

TEST(PlotNavigation, SaveFigureUsesTheDialog) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("plot_nav_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Nav n;
  std::vector<std::string> errors;
  n.tb.set_error_box([&](const std::string& title, const std::string& msg) { errors.push_back(title + ": " + msg); });

  n.tb.set_save_dialog([] { return std::optional<std::string>{}; });
  n.tb.save_figure();
  EXPECT_TRUE(fs::is_empty(dir)) << "a cancelled dialog writes nothing";
  EXPECT_TRUE(errors.empty());

  const fs::path good = dir / "chart.png";
  n.tb.set_save_dialog([&] { return std::optional<std::string>{good.string()}; });
  n.tb.save_figure();
  EXPECT_GT(fs::file_size(good), 100u);
  EXPECT_TRUE(errors.empty());

  // The folder in between is not created, so the write fails, and the one error reported must
  // mention the path.
  const fs::path bad = dir / "missing" / "chart.png";
  n.tb.set_save_dialog([&] { return std::optional<std::string>{bad.string()}; });
  n.tb.save_figure();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("missing"), std::string::npos) << errors[0];
  fs::remove_all(dir);
}
