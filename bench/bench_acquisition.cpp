// One samples batch through the main window (measure store and display, no
// frame), and the whole program against the fake unit streaming one long
// tightening as fast as the socket takes it, with a frame every pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

void pump() {
    while (tk::do_one_event(false)) {
    }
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

void BM_WholeProgramFedByFakeUnit(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FakeUnit unit;
        RecordingDialogs dialogs;
        dialogs.answers = {ANSWER_NO};
        LmxApp app({.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}},
                    .unit_port = unit.port()});
        app.run();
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
        std::size_t max_queue = 0;
        long passes = 0;
        while (gui.table_obj->_permanent_rows.empty()) {
            max_queue = std::max(max_queue, app.g_queue.qsize());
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
        state.counters["max_queue_msgs"] = static_cast<double>(max_queue);
        unit.close_now();
        gui.call_disconnect();
    }
    state.SetLabel("fake unit -> worker -> main window, frame every pass");
}

}  // namespace

BENCHMARK(BM_SamplesBatchInMainWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeProgramFedByFakeUnit)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
