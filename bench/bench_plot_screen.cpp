// The chart's frames end to end on an X server (run under xvfb-run): the call
// the chart makes, through the pixels reaching the server, `update idletasks`
// included, beside rendering the same figure off-screen in the same run.
#include <benchmark/benchmark.h>
#include <tk.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/PlotChart.h"
#include "plot/FigureCanvas.h"
#include "plot/Renderer.h"
#include "tk/Call.h"
#include "tk/Interp.h"

namespace {

// A shown canvas of the chart's size in its own toplevel.
struct Screen {
    bench::PlotChart chart;
    tk::Widget top;
    std::unique_ptr<plot::FigureCanvas> cv;

    Screen(size_t points, int width, int height) : chart(points, width, height) {
        tk::Interp::create();
        top = tk::Widget::create(tk::Widget::root(), "toplevel");
        cv = std::make_unique<plot::FigureCanvas>(*chart.fig, top);
        cv->get_tk_widget().grid({"-row", 0, "-column", 0});
        tk::call({"update"});
        sync();
    }
    ~Screen() {
        cv.reset();
        top.destroy();
        tk::call({"update"});
    }
    // The frame has reached the server once it answered a round trip.
    void frame() {
        cv->draw();
        tk::call({"update", "idletasks"});
        sync();
    }
    static void sync() { XSync(Tk_Display(Tk_MainWindow(tk::Interp::raw())), False); }
};

// Medians are what the targets speak of: a frame now and then lands on a
// reduction restart or a vector's growth.
struct Frames {
    std::vector<double> ms;
    template <class F>
    void time(F&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double median() {
        if (ms.empty()) return 0;
        std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
        return ms[ms.size() / 2];
    }
};

// A label moved: the whole figure drawn into the shown widget and delivered to
// the server, then the same figure rendered off-screen (untimed, but its own
// median beside the frame's, and their ratio).
void BM_FrameToScreen(benchmark::State& state) {
    Screen s(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    plot::Renderer off;
    off.render_image(*s.chart.fig);
    const auto& label = s.chart.ax->texts().front();
    bool moved = false;
    Frames frame, render;
    for (auto _ : state) {
        frame.time([&] {
            label->set_x(s.chart.t_end * (moved ? 1.25 : 1.2));
            moved = !moved;
            s.frame();
        });
        state.PauseTiming();
        render.time([&] { benchmark::DoNotOptimize(off.render_image(*s.chart.fig)); });
        state.ResumeTiming();
    }
    const double f = frame.median(), r = render.median();
    state.counters["frame_ms"] = f;
    state.counters["offscreen_ms"] = r;
    state.counters["ratio"] = f / r;
}

// The live pass: 250 new samples on a curve of a million, then the frame.
// The curve goes back to its first length whenever it grew by a tenth (not timed).
void BM_LiveFrame(benchmark::State& state) {
    Screen s(1000000, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto& line = *s.chart.line;
    const std::vector<double> t0 = line.x().to_vector(), y0 = line.y().to_vector();
    const size_t n = t0.size();
    std::vector<double> xs(250), ys(250);
    Frames f;
    for (auto _ : state) {
        if (line.x().size() > n + n / 10) {
            state.PauseTiming();
            line.set_data(t0, y0);
            s.frame();
            state.ResumeTiming();
        }
        const double t = line.x().back();
        for (size_t k = 0; k < xs.size(); ++k) {
            xs[k] = t + static_cast<double>(k + 1) * 1e-3;
            ys[k] = 120 + static_cast<double>(k % 20);
        }
        f.time([&] {
            line.append(xs, ys);
            s.frame();
        });
    }
    state.counters["median_ms"] = f.median();
}

// A pass where nothing happened: the chart's setters with the values they
// already hold, then draw(). Counts the renders it caused.
void BM_PassWithoutChange(benchmark::State& state) {
    Screen s(100000, 900, 500);
    auto& c = s.chart;
    const auto lim_x = c.ax->get_xlim(), lim_y = c.ax->get_ylim();
    const auto& label = c.ax->texts().front();
    const auto& hline = c.ax->hlines().front();
    const std::string text = label->text();
    const double x = label->x(), y = label->y(), hy = hline->y();
    const size_t before = s.cv->redraw_count();
    for (auto _ : state) {
        label->set_x(x);
        label->set_position(x, y);
        label->set_text(text);
        label->set_color("red");
        hline->set_y(hy);
        c.ax->set_xlim(lim_x.lo, lim_x.hi);
        c.ax->set_ylim(lim_y.lo, lim_y.hi);
        c.ax->set_title("TORQUE VS TIME");
        benchmark::DoNotOptimize(s.cv->draw());
    }
    state.counters["renders"] =
        benchmark::Counter(static_cast<double>(s.cv->redraw_count() - before), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_FrameToScreen)
    ->Args({1000, 900, 500})
    ->Args({1000, 1600, 900})
    ->Args({1000000, 900, 500})
    ->Args({1000000, 1600, 900})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveFrame)->Args({900, 500})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassWithoutChange)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
