/*
 * Drives a figure canvas inside real Tk windows and judges it from outside: by the colours read
 * back from the X server and by the canvas's own count of redraws. Each test builds a Shown,
 * changes the figure or plays mouse, window or dialog input into it, and compares the outcome. Tk
 * and the server work through events, so a test pumps the event loop before it trusts a pixel or a
 * size. Expected positions come from laying the figure out again with a separate Renderer, and
 * redraw counts are taken as differences from a value saved beforehand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "plot/FigureCanvas.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Native.h"

#include <X11/Xutil.h>

using namespace plot;

namespace {

// A figure in a canvas gridded into its own toplevel, shown and laid out.
struct GgplotStyle {
  // The style belongs to the whole process, and the destructor sets "default" rather than the
  // style that was in force before. Two of these alive at once would therefore end the ggplot look
  // for both when the first one goes.
  GgplotStyle() { use_style("ggplot"); }
  ~GgplotStyle() { use_style("default"); }
};

// Member order matters: style comes first, so it is in force when the figure and its axes are
// made, and is undone after they are gone.
struct Shown {
  GgplotStyle style;
  tk::Widget top = tk::Widget::create(tk::Widget::root(), "toplevel");
  Figure fig{400, 300};
  std::shared_ptr<Axes> ax = fig.add_subplot();
  std::unique_ptr<FigureCanvas> cv;
  Shown() {
    ax->plot({0, 1, 2}, {0, 10, 5});
    // The curve reaches only x = 2 and y = 10, so limits of 10 and 100 leave most of the face
    // empty for tests that probe its colour.
    ax->set_xlim(0, 10);
    ax->set_ylim(0, 100);
    cv = std::make_unique<FigureCanvas>(fig, top);
    // Sticking to all four sides, with weight on the row and column below, makes the widget take
    // the toplevel's size. The resize test depends on it.
    cv->get_tk_widget().grid({"-row", 0, "-column", 0, "-sticky", "nsew"});
    top.columnconfigure(0, {"-weight", 1});
    top.rowconfigure(0, {"-weight", 1});
    cv->draw();
    // An unmapped window has no pixels to read. A timeout here is recorded as a failure but the
    // test body still runs, since a constructor cannot use the ASSERT macros.
    EXPECT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("ismapped", cv->get_tk_widget()) == 1; }));
    tk::call({"raise", top});  // over the main window, which may map later at the same place
    tk::test::pump();
  }
  ~Shown() {
    // The canvas goes while its parent toplevel still exists. The figure it was built on is a
    // member, so it is destroyed only after this body.
    cv.reset();
    top.destroy();
  }
  void mouse(const char* seq, double x, double y) {
    tk::event_generate(cv->get_tk_widget(), seq, {"-x", static_cast<int>(x), "-y", static_cast<int>(y)});
  }
  // The colour the screen shows at a pixel of the widget, as "#rrggbb".
  std::string pixel(int x, int y) const {
    const tk::NativeWindow w = tk::native_window(cv->get_tk_widget());
    XSync(w.display, False);  // the server's answers (Expose) are in before the pump
    tk::test::pump();
    // The pixel is read from the root window at screen coordinates, so a window lying over the
    // widget is seen too. The expose test needs that to notice its cover.
    const int rx = tk::winfo_int("rootx", cv->get_tk_widget()), ry = tk::winfo_int("rooty", cv->get_tk_widget());
    XImage* img = XGetImage(w.display, DefaultRootWindow(w.display), rx + x, ry + y, 1, 1, AllPlanes, ZPixmap);
    // "none" equals no colour and sorts after every "#..." string, so a failed read also fails the
    // less-than comparison.
    if (!img) return "none";
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    char out[16];
    // The shifts fit a visual with eight bits per channel and red on top: 0xe5e5e5 gives e5 three
    // times, hence "#e5e5e5".
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<unsigned>((p & w.visual->red_mask) >> 16) & 0xffu,
                  static_cast<unsigned>((p & w.visual->green_mask) >> 8) & 0xffu,
                  static_cast<unsigned>(p & w.visual->blue_mask) & 0xffu);
    return out;
  }
  // A pixel of the axes face: between the last two grid lines of each axis, far from the curve.
  std::pair<int, int> face_pixel() const {
    const auto L = compute_layout(fig, Renderer{});
    const auto& xt = L.xticks;
    const auto& yt = L.yticks;
    // Ticks at 300 and 360 would give 330. Both axes need at least two ticks, as size() - 2 is
    // unsigned and would wrap.
    return {static_cast<int>((xt[xt.size() - 2].pos + xt.back().pos) / 2),
            static_cast<int>((yt[yt.size() - 2].pos + yt.back().pos) / 2)};
  }
};

}  // namespace

TEST(PlotCanvas, RedrawsOnlyWhenChanged) {
  Shown s;
  const size_t n = s.cv->redraw_count();
  EXPECT_FALSE(s.cv->draw()) << "nothing changed";
  s.ax->set_title("TORQUE VS TIME");
  EXPECT_TRUE(s.cv->draw());
  s.ax->set_ylim(0, 50);
  s.cv->draw_idle();
  s.cv->draw_idle();
  s.cv->draw_idle();
  tk::test::pump();
  // One redraw comes from the title and one from the three idle requests together; the draw() that
  // found nothing changed adds none.
  EXPECT_EQ(s.cv->redraw_count(), n + 2) << "idle draws coalesce";
}

TEST(PlotCanvas, FrameReachesTheWindow) {
  Shown s;
  const auto [x, y] = s.face_pixel();
  EXPECT_EQ(s.pixel(x, y), "#e5e5e5") << "the axes face, read back from the X server";
  s.ax->clear();
  s.ax->plot({0, 1}, {0, 1}, {.color = "black"});
  s.cv->figure().axes()->set_xlim(0, 1);
  s.cv->figure().axes()->set_ylim(0, 1);
  ASSERT_TRUE(s.cv->draw());
  const Transform tf = compute_layout(s.fig, Renderer{}).tf;
  // Antialiasing leaves the middle of a 45-degree line dark, not black.
  const std::string mid = s.pixel(static_cast<int>(tf.px(0.5)), static_cast<int>(tf.py(0.5)));
  // Comparing text works because every colour has the same length and lowercase hex digits sort by
  // value: "#3a3a3a" is below "#808080". The red channel decides first.
  EXPECT_LT(mid, "#808080") << "the new frame shows at once: " << mid;
}

TEST(PlotCanvas, ExposeRepaintsTheLastFrameWithoutRendering) {
  Shown s;
  const auto [x, y] = s.face_pixel();
  const size_t redraws = s.cv->redraw_count();
  // Another toplevel over the chart, then gone: the server asks for the pixels again.
  const int rx = tk::winfo_int("rootx", s.cv->get_tk_widget());
  const int ry = tk::winfo_int("rooty", s.cv->get_tk_widget());
  tk::Widget cover = tk::Widget::create(tk::Widget::root(), "toplevel", {"-background", "blue"});
  // Without this a window manager could decorate or move the cover, and it might miss the probed
  // pixel.
  tk::wm({"overrideredirect", cover, 1});
  tk::wm({"geometry", cover, "400x300+" + std::to_string(rx) + "+" + std::to_string(ry)});
  // The cover must be seen on the screen before it is destroyed; otherwise the wait for the face
  // colour would pass at once without anything having been covered.
  ASSERT_TRUE(tk::test::pump_until([&] { return s.pixel(x, y) == "#0000ff"; })) << s.pixel(x, y);
  cover.destroy();
  EXPECT_TRUE(tk::test::pump_until([&] { return s.pixel(x, y) == "#e5e5e5"; })) << s.pixel(x, y);
  EXPECT_EQ(s.cv->redraw_count(), redraws) << "the last frame was copied, not rendered again";
}

TEST(PlotCanvas, FollowsTheWidgetSize) {
  // From 400x300. A size that keeps the width still needs a back buffer of
  // its own: the old one would leave the lower rows unpainted.
  struct Row {
    const char* what;
    int width, height;
  };
  for (const Row& r : {Row{"width and height", 500, 260}, Row{"height alone", 400, 360}}) {
    SCOPED_TRACE(r.what);
    Shown s;
    const size_t redraws = s.cv->redraw_count();
    tk::wm({"geometry", s.top, std::to_string(r.width) + "x" + std::to_string(r.height)});
    ASSERT_TRUE(tk::test::pump_until([&] { return s.fig.width() == r.width && s.fig.height() == r.height; }))
        << s.fig.width() << "x" << s.fig.height();
    // Handles what is still queued after the size has arrived, so that a surplus second redraw
    // would show in the count.
    tk::test::pump();
    EXPECT_EQ(s.cv->redraw_count(), redraws + 1) << "one resize, one new layout";
    const Transform tf = compute_layout(s.fig, Renderer{}).tf;
    const int right = static_cast<int>(tf.box.x + tf.box.w) - 3, bottom = static_cast<int>(tf.box.y + tf.box.h) - 3;
    EXPECT_EQ(s.pixel(right, static_cast<int>(tf.box.y) + 3), "#e5e5e5") << "the face reaches the new right edge";
    EXPECT_EQ(s.pixel(right, bottom), "#e5e5e5") << "the face reaches the new bottom edge";
  }
}

TEST(PlotCanvas, ZoomWithButtonOneOnly) {
  Shown s;
  s.cv->toolbar().zoom();
  const Transform tf = compute_layout(s.fig, Renderer{}).tf;
  // Screen y grows downwards, so the drag from (2, 80) to (6, 20) runs from the upper left corner
  // to the lower right.
  const double x0 = tf.px(2), y0 = tf.py(80), x1 = tf.px(6), y1 = tf.py(20);

  s.mouse("<ButtonPress-3>", x0, y0);
  s.mouse("<ButtonRelease-3>", x1, y1);
  EXPECT_EQ(s.ax->get_xlim(), (Limits{0, 10})) << "button 3 stays free";

  s.mouse("<ButtonPress-1>", x0, y0);
  s.mouse("<B1-Motion>", x1, y1);
  EXPECT_EQ(s.pixel(static_cast<int>(x0), static_cast<int>(y0)), "#000000") << "rubber band shows during the drag";
  const size_t redraws = s.cv->redraw_count();
  s.mouse("<ButtonRelease-1>", x1, y1);
  EXPECT_EQ(s.cv->redraw_count(), redraws + 1) << "the band alone never renders";
  EXPECT_FALSE(s.cv->toolbar().rubber_band());
  // mouse() cuts positions to whole pixels. In a figure of 400x300 one pixel is worth at least
  // 10/400 = 0.025 in x and 100/300 = 0.33 in y, hence the tolerances.
  EXPECT_NEAR(s.ax->get_xlim().lo, 2, 0.05);
  EXPECT_NEAR(s.ax->get_xlim().hi, 6, 0.05);
  EXPECT_NEAR(s.ax->get_ylim().lo, 20, 0.5);
  EXPECT_NEAR(s.ax->get_ylim().hi, 80, 0.5);

  s.cv->toolbar().home();
  tk::test::pump();
  EXPECT_EQ(s.ax->get_xlim(), (Limits{0, 10}));
}

TEST(PlotCanvas, OwnersRightAndDoubleClickBindingsStayTheirs) {
  // The chart opens its menu on these two; neither may zoom, and a double
  // click must not leave a rubber band behind.
  Shown s;
  s.cv->toolbar().zoom();
  int right = 0, dbl = 0;
  const tk::Command b3 = tk::bind(s.cv->get_tk_widget(), "<Button-3>", [&](const tk::Event&) { ++right; });
  const tk::Command d1 = tk::bind(s.cv->get_tk_widget(), "<Double-Button-1>", [&](const tk::Event&) { ++dbl; });
  const Transform tf = compute_layout(s.fig, Renderer{}).tf;
  const double x = tf.px(5), y = tf.py(50);
  s.mouse("<ButtonPress-3>", x, y);
  s.mouse("<ButtonRelease-3>", x, y);
  // Tk takes the second press at the same spot, right after the first, as the double click, so two
  // pairs must raise dbl once.
  for (int i = 0; i < 2; ++i) {
    s.mouse("<ButtonPress-1>", x, y);
    s.mouse("<ButtonRelease-1>", x, y);
  }
  tk::test::pump();
  EXPECT_EQ(right, 1);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(s.pixel(static_cast<int>(x), static_cast<int>(y)), "#e5e5e5") << "no rubber band left behind";
  EXPECT_FALSE(s.cv->toolbar().rubber_band());
  EXPECT_EQ(s.ax->get_xlim(), (Limits{0, 10}));
  EXPECT_EQ(s.cv->toolbar().mode(), NAV_ZOOM);
}

TEST(PlotCanvas, LiveFramesShowWhatAWholeRenderShows) {
  Shown s;
  std::vector<double> t, y;
  // The curve covers 0 to 2.999 in x and stays between 20 and 60 in y.
  for (int i = 0; i < 3000; ++i) t.push_back(i * 1e-3), y.push_back(40 + 20 * std::sin(i * 0.01));
  auto line = s.ax->plot(t, y, {.color = "#5a9ced", .width = 0.9});
  auto label = s.ax->text(4.5, 50, "Torque Target: 50.0",
                          {.color = "red", .ha = HA_RIGHT, .family = "serif", .size = "small"});
  ASSERT_TRUE(s.cv->draw());
  // A mark put straight into the window, left of where the curve grows: a
  // frame that only sends the curve's new columns leaves it there.
  const tk::NativeWindow w = tk::native_window(s.cv->get_tk_widget());
  const int fy = s.face_pixel().second;
  const int mark_x = static_cast<int>(compute_layout(s.fig, Renderer{}).tf.px(1.0));
  GC gc = XCreateGC(w.display, w.id, 0, nullptr);
  XSetForeground(w.display, gc, 0xff00ff);
  // Drawn to the window directly, so the canvas knows nothing of the mark and anything it sends to
  // these pixels wipes it out.
  XFillRectangle(w.display, w.id, gc, mark_x, fy, 4, 4);
  XFreeGC(w.display, gc);
  ASSERT_EQ(s.pixel(mark_x + 1, fy + 1), "#ff00ff");

  for (int pass = 0; pass < 5; ++pass) {
    // Five passes of 250 points, 0.001 apart, take the curve from 2.999 to about 4.249. It thus
    // runs under the label, whose right end is at 4.5, and stays right of the mark at 1.0.
    const double t0 = line->x().back();
    std::vector<double> nt, ny;
    for (int i = 1; i <= 250; ++i) nt.push_back(t0 + i * 1e-3), ny.push_back(45 + 30 * std::sin(i * 0.05));
    line->append(nt, ny);
    ASSERT_TRUE(s.cv->draw());
  }
  EXPECT_EQ(s.pixel(mark_x + 1, fy + 1), "#ff00ff") << "only the grown columns went to the window";

  // The window against the same figure rendered whole, pixel for pixel,
  // outside the mark.
  XSync(w.display, False);
  tk::test::pump();
  XImage* img = XGetImage(w.display, w.id, 0, 0, static_cast<unsigned>(s.fig.width()),
                          static_cast<unsigned>(s.fig.height()), AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  Renderer off_screen;
  cairo_surface_t* whole = off_screen.render_image(s.fig);
  cairo_surface_flush(whole);
  size_t differ = 0;
  for (int py = 0; py < s.fig.height(); ++py)
    for (int px = 0; px < s.fig.width(); ++px) {
      if (px >= mark_x && px < mark_x + 4 && py >= fy && py < fy + 4) continue;
      const auto* row = cairo_image_surface_get_data(whole) + py * cairo_image_surface_get_stride(whole);
      // Only the low 24 bits hold colour; the top byte may differ between the two images without
      // meaning anything.
      const uint32_t want = reinterpret_cast<const uint32_t*>(row)[px] & 0xffffffu;
      differ += (XGetPixel(img, px, py) & 0xffffffu) != want ? 1 : 0;
    }
  XDestroyImage(img);
  EXPECT_EQ(differ, 0u) << "pixels of the window unlike a whole render";

  label->set_x(5);
  ASSERT_TRUE(s.cv->draw());
  // The mark doubles as a probe: its return to the face colour shows that columns far from the
  // label were sent again.
  EXPECT_EQ(s.pixel(mark_x + 1, fy + 1), "#e5e5e5") << "a moved label sends the whole frame";
}

namespace {

// Stands in for one of Tk's dialog procedures: records its words, returns
// the answer that the test puts into a Tcl variable.
class FakeDialog {
 public:
  explicit FakeDialog(std::string name) : _name(std::move(name)) {
    // The real command is kept under another name so the destructor can put it back for later
    // tests.
    tk::call({"rename", _name, _name + "_real"});
    tk::call({"proc", _name, "args", "set ::plot_dialog_args $args; return $::plot_dialog_answer"});
  }
  ~FakeDialog() {
    tk::call({"rename", _name, ""});
    tk::call({"rename", _name + "_real", _name});
  }
  static void answer(const std::string& a) { tk::call({"set", "::plot_dialog_answer", a}); }
  // Both fakes write the same variable, so this gives the words of whichever dialog was opened
  // last. In the same way they share one answer, which must be set before a dialog opens.
  static std::string args() { return tk::call({"set", "::plot_dialog_args"}).str(); }

 private:
  std::string _name;
};

}  // namespace

TEST(PlotCanvas, SaveThroughTksOwnDialogs) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("plot_tk_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Shown s;
  FakeDialog save("::tk_getSaveFile");
  FakeDialog box("::tk_messageBox");

  FakeDialog::answer("");
  s.cv->toolbar().save_figure();
  EXPECT_NE(FakeDialog::args().find("-confirmoverwrite 1"), std::string::npos) << FakeDialog::args();
  EXPECT_NE(FakeDialog::args().find(".pdf"), std::string::npos) << "offers PDF";
  EXPECT_TRUE(fs::is_empty(dir)) << "cancelled";

  FakeDialog::answer((dir / "chart.svg").string());
  s.cv->toolbar().save_figure();
  EXPECT_TRUE(fs::exists(dir / "chart.svg"));

  // The directory "missing" is never created, so the write fails. The message box opens after the
  // file dialog, and its words are the ones args() then returns.
  FakeDialog::answer((dir / "missing" / "chart.png").string());
  s.cv->toolbar().save_figure();
  EXPECT_NE(FakeDialog::args().find("-icon error"), std::string::npos) << FakeDialog::args();
  fs::remove_all(dir);
}

TEST(PlotCanvas, AnimationStepsAndDraws) {
  Shown s;
  int frames = 0;
  const size_t before = s.cv->redraw_count();
  {
    Animation anim(*s.cv, 5, [&](int frame) {
      frames = frame + 1;
      // Frames count from 0, giving upper limits of 101, 102, 103. Each differs from the one
      // before and from the starting 100, so no step leaves the figure unchanged.
      s.ax->set_ylim(0, 101 + frame);
    });
    ASSERT_TRUE(tk::test::pump_until([&] { return frames >= 3; }));
  }
  // At least, not exactly, three: further steps may run before the wait notices the third.
  EXPECT_GE(s.cv->redraw_count(), before + 3) << "each step that changed the figure drew it";
}
