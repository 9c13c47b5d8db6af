// One samples batch through the main window (measure store and display, no
// frame); the whole program against the fake unit streaming one long
// tightening as fast as the socket takes it, with a frame every pass; the
// same for a 10 s flood, with the longest pass and the memory it took; and
// the program idle and connected against a bare Tk loop with a 10 ms timer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/Gui.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"
#include "tk/Functions.h"
#include "tk/Interp.h"
#include "widgets/RecordingDialogs.h"

namespace {

// Runs the events waiting now; returns the longest one in seconds (the
// program's own timed pass is one event).
double pump() {
    double longest = 0;
    for (;;) {
        const auto e0 = std::chrono::steady_clock::now();
        if (!tk::do_one_event(false)) break;
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count());
    }
    return longest;
}

Message acq_start(std::int64_t id) {
    return make_message(QCode_e::APPEND_TQ_MIN_AND_MAX, std::int64_t{1000000}, std::int64_t{5000000},
                        std::int64_t{2000000}, std::int64_t{10}, std::int64_t{0}, std::int64_t{1}, id,
                        std::int64_t{0}, std::int64_t{0}, std::int64_t{1});
}

void BM_SamplesBatchInMainWindow(benchmark::State& state) {
    MessageQueue g, w;
    RecordingDialogs dialogs;
    Gui gui(tk::Widget::root(), &g, &w, {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}});
    pump();
    std::int64_t id = 0, number = 0;
    g.put(acq_start(id));
    gui.process();  // not connected: the pass draws no frame
    for (auto _ : state) {
        std::vector<Sample> batch(10);
        for (Sample& s : batch) {
            ++number;
            s = {number, 100.0 + static_cast<double>(number % 50), static_cast<double>(number) * 0.00025};
        }
        g.put(make_message(QCode_e::APPEND_SAMPLES, id, std::move(batch)));
        gui.process();
        if (number >= 200000) {  // a new tightening now and then keeps the measure realistic
            state.PauseTiming();
            number = 0;
            g.put(acq_start(++id));
            gui.process();
            state.ResumeTiming();
        }
    }
    state.SetLabel("10 samples: queue, store, display");
}

// Bytes the process holds in memory now.
double resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
}

// Seconds of CPU used by the whole process, every thread.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// How deep g_queue got against its bound, looked at once before each pass.
struct QueueWatch {
    std::size_t max_queue = 0, over_bound = 0, grew_over_bound = 0, last_waiting = 0;

    void look(const MessageQueue& q) {
        const std::size_t waiting = q.qsize();
        max_queue = std::max(max_queue, waiting);
        const std::size_t bound = q.bound();
        over_bound = std::max(over_bound, waiting > bound ? waiting - bound : 0);
        // Growth past the bound between two looks: the worker ran ahead (a
        // bound that fell below the queue as the window got slower is no
        // such case: the queue then shrinks).
        if (waiting > bound && waiting > last_waiting)
            grew_over_bound = std::max(grew_over_bound, waiting - std::max(bound, last_waiting));
        last_waiting = waiting;
    }
    void report(benchmark::State& state, const MessageQueue& q) const {
        state.counters["max_queue_msgs"] = static_cast<double>(max_queue);
        state.counters["queue_bound"] = static_cast<double>(q.bound());
        state.counters["max_over_bound_msgs"] = static_cast<double>(over_bound);
        state.counters["max_growth_past_bound_msgs"] = static_cast<double>(grew_over_bound);
    }
};

// The program connected to the fake unit as an operator does it (the offer
// to download declined).
void connect(LmxApp& app, FakeUnit& unit) {
    Gui& gui = *app.gui_obj;
    gui.call_connect();
    gui.popup_connect->entry_ip.call({"delete", 0, "end"});
    gui.popup_connect->entry_ip.call({"insert", 0, "127.0.0.1"});
    gui.popup_connect->btn_connect.call({"invoke"});
    unit.accept_now(5000);
    unit.read_now(2, 5000);
    unitmsg::Intro intro;
    intro.fw = "0H.00.21";
    unit.send_now(unitmsg::intro(intro));
    unit.read_now(2, 5000);
    while (!gui._flag_connected_curr) {
        gui.process();
        pump();
    }
}

// The whole program on its own window against a fake unit on loopback,
// running; an offer to download is declined.
struct ProgramOnFakeUnit {
    FakeUnit unit;
    RecordingDialogs dialogs;
    LmxApp app{LmxAppOptions{.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}},
                             .unit_port = unit.port()}};
    ProgramOnFakeUnit() {
        dialogs.answers = {ANSWER_NO};
        app.run();
    }
};

Bytes torque_run(int first, int count) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(count) * 4);
    for (int i = first; i < first + count; ++i) {
        const Bytes t = unitmsg::torque(100000 + (i % 1000) * 10);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

Bytes tightening_end() {
    unitmsg::Stats result;
    result.ok = 1;
    return unitmsg::cat({unitmsg::end_word(), unitmsg::tqmax_text("110.00"), unitmsg::stats(result)});
}

void BM_TenSecondFlood(benchmark::State& state) {
    constexpr auto FLOOD = std::chrono::seconds(10);
    for (auto _ : state) {
        const double rss_start = resident_bytes();
        ProgramOnFakeUnit program;
        FakeUnit& unit = program.unit;
        LmxApp& app = program.app;
        Gui& gui = *app.gui_obj;
        connect(app, unit);
        unitmsg::AcqStart a;
        a.screws = 0;
        unit.tightening_begins();
        unit.send_now(unitmsg::acq_start(a));

        // The unit sends as fast as the link takes it for 10 s, then ends the tightening.
        std::atomic<long> sent{0};
        std::thread sender([&] {
            constexpr int CHUNK = 4096;
            const auto end = std::chrono::steady_clock::now() + FLOOD;
            int next = 1;
            while (std::chrono::steady_clock::now() < end) {
                if (!unit.send_now(torque_run(next, CHUNK))) return;
                next += CHUNK;
                sent.store(next - 1, std::memory_order_relaxed);
            }
            unit.send_now(tightening_end());
            unit.tightening_ends();
        });
        double longest_pass = 0, last_pass = 0, longest_event = 0, longest_events = 0, rss_peak = 0;
        const auto t0 = std::chrono::steady_clock::now();
        QueueWatch queue;
        while (gui.table_obj->_permanent_rows.empty()) {
            queue.look(app.g_queue);
            const auto p0 = std::chrono::steady_clock::now();
            gui.process();
            last_pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
            if (gui.table_obj->_permanent_rows.empty()) longest_pass = std::max(longest_pass, last_pass);
            rss_peak = std::max(rss_peak, resident_bytes());
            const auto e0 = std::chrono::steady_clock::now();
            // The program's own 10 ms passes run in here too, as events of their own.
            longest_event = std::max(longest_event, pump());
            longest_events = std::max(longest_events, std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count());
            if (std::chrono::steady_clock::now() - t0 > FLOOD + std::chrono::seconds(60)) break;
        }
        sender.join();
        // A second of the program's own passes after the measure: the memory
        // of a flood goes back a moment after the window caught up.
        const auto after = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - after < std::chrono::seconds(1)) {
            gui.process();
            longest_event = std::max(longest_event, pump());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double rss_after = resident_bytes();
        const auto m = gui.acq_chart_obj->find_measure(0);
        const double got = m ? m->sample_cnt() : 0;
        const double store_bytes = got * (sizeof(std::int32_t) + 2 * sizeof(double));
        state.counters["samples_sent"] = static_cast<double>(sent.load());
        state.counters["samples_stored"] = got;
        state.counters["all_stored"] = got == static_cast<double>(sent.load()) ? 1 : 0;
        state.counters["longest_pass_ms"] = longest_pass * 1e3;
        state.counters["result_pass_ms"] = last_pass * 1e3;
        // One event is what the window can keep an operator waiting; a round
        // runs every event that is due, several passes among them.
        state.counters["longest_event_ms"] = longest_event * 1e3;
        state.counters["longest_event_round_ms"] = longest_events * 1e3;
        queue.report(state, app.g_queue);
        state.counters["peak_MB_over_start"] = (rss_peak - rss_start) / 1e6;
        state.counters["after_MB_over_start"] = (rss_after - rss_start) / 1e6;
        state.counters["store_MB"] = store_bytes / 1e6;
        state.counters["after_MB_over_start_and_store"] = (rss_after - rss_start - store_bytes) / 1e6;
        unit.close_now();
        gui.call_disconnect();
    }
    state.SetLabel("10 s flood from the fake unit");
}


// Runs the event loop for `span` and returns the process's CPU in percent of
// one core. The fake unit's thread answering the heartbeats counts with it:
// it sleeps but for a few microseconds a second.
double loop_cpu_percent(std::chrono::seconds span) {
    bool done = false;
    tk::Timer end = tk::after(static_cast<int>(std::chrono::milliseconds(span).count()), [&] { done = true; });
    const double c0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    while (!done) tk::do_one_event(true);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return 100.0 * (cpu_seconds() - c0) / wall;
}

void BM_IdleConnectedCpu(benchmark::State& state) {
    const auto span = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        double bare = 0;
        {
            // A bare Tk loop with a 10 ms timer that does nothing.
            std::function<void()> tick;
            tk::Timer timer;
            tick = [&] { timer = tk::after(10, tick); };
            tick();
            bare = loop_cpu_percent(span);
            timer.cancel();
        }
        ProgramOnFakeUnit on_unit;
        FakeUnit& unit = on_unit.unit;
        LmxApp& app = on_unit.app;
        connect(app, unit);
        const double program = loop_cpu_percent(span);
        state.counters["bare_loop_cpu_pct"] = bare;
        state.counters["program_cpu_pct"] = program;
        state.counters["difference_pct_points"] = program - bare;
        state.counters["still_connected"] = app.gui_obj->_flag_connected_curr ? 1 : 0;
        unit.close_now();
        app.gui_obj->call_disconnect();
        pump();
    }
    state.SetLabel("idle, connected, against a bare Tk loop with a 10 ms timer");
}

void BM_WholeProgramFedByFakeUnit(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ProgramOnFakeUnit program;
        FakeUnit& unit = program.unit;
        LmxApp& app = program.app;
        Gui& gui = *app.gui_obj;
        connect(app, unit);
        unitmsg::AcqStart a;
        a.screws = 0;
        Bytes stream = unitmsg::acq_start(a);
        stream.reserve(stream.size() + static_cast<std::size_t>(samples) * 4 + 100);
        for (int i = 1; i <= samples; ++i) {
            const Bytes t = unitmsg::torque(100000 + (i % 1000) * 10);
            stream.insert(stream.end(), t.begin(), t.end());
        }
        unitmsg::Stats result;
        result.ok = 1;
        for (const Bytes& b : {unitmsg::end_word(), unitmsg::tqmax_text("110.00"), unitmsg::stats(result)})
            stream.insert(stream.end(), b.begin(), b.end());

        const auto t0 = std::chrono::steady_clock::now();
        std::thread sender([&] { unit.send_now(stream); });
        long passes = 0;
        QueueWatch queue;
        while (gui.table_obj->_permanent_rows.empty()) {
            queue.look(app.g_queue);
            gui.process();  // every message, then a frame
            ++passes;
            if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30)) break;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sender.join();
        const auto m = gui.acq_chart_obj->find_measure(0);
        const double got = m ? m->sample_cnt() : 0;
        state.counters["samples_per_s"] = got / secs;
        state.counters["samples"] = got;
        state.counters["passes"] = static_cast<double>(passes);
        queue.report(state, app.g_queue);
        unit.close_now();
        gui.call_disconnect();
    }
    state.SetLabel("fake unit -> worker -> main window, frame every pass");
}

}  // namespace

BENCHMARK(BM_SamplesBatchInMainWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeProgramFedByFakeUnit)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenSecondFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleConnectedCpu)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
