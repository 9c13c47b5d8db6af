// The fake unit streams torque-target tightenings of 2000 samples each over
// loopback as fast as the client takes them; the benchmark counts the samples
// that reach g_queue (all numbered in order, none lost), the bytes each one
// costs while in the queue, and its rate against a plain recv loop reading the
// same stream. A second benchmark measures the worker's CPU time and wake-ups
// while it sits connected and idle.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "link/Worker.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

namespace {

using unitmsg::Bytes;
constexpr int SAMPLES_PER_TIGHTENING = 2000;
constexpr int TIGHTENINGS_PER_ROUND = 50;
constexpr auto WAIT = std::chrono::milliseconds(10000);

// A worker on the system clock, connected to a fake unit of firmware 0H.00.21.
struct Connected {
    FakeUnit unit;
    MessageQueue g_queue;
    MessageQueue w_queue;
    Worker worker{g_queue, w_queue, unit.port()};
    bool ok = false;

    Connected() {
        worker.start_process_thread();
        w_queue.put(make_message(QCode_e::CONNECT, std::string("127.0.0.1")));
        if (!unit.accept_now() || !unit.read_now(2)) return;
        unitmsg::Intro intro;
        intro.fw = "0H.00.21";
        unit.send_now(unitmsg::intro(intro));
        auto m = g_queue.get(WAIT);
        ok = m && m->code == QCode_e::CONNECTED && unit.read_now(2).has_value();
    }
};

Bytes tightenings(int count) {
    unitmsg::AcqStart acq;
    acq.ttm_onoff = 1;
    acq.peak_or_track = 0;
    unitmsg::Stats st;
    st.ok = 2;
    Bytes one = unitmsg::acq_start(acq);
    for (int i = 1; i <= SAMPLES_PER_TIGHTENING; ++i) {
        const Bytes w = unitmsg::torque(i * 10);
        one.insert(one.end(), w.begin(), w.end());
    }
    one = unitmsg::cat({one, unitmsg::end_word(), unitmsg::tqmax_text("20.00"), unitmsg::stats(st)});
    Bytes all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
}

// The rate of BM_RawRecv, for the ratio printed by BM_SamplesThroughWorker.
double g_raw_samples_per_s = 0;

// A plain recv loop on a loopback TCP stream carrying the same bytes, read in
// chunks of the client's size: the ceiling of any client.
void BM_RawRecv(benchmark::State& state) {
    const Bytes blob = tightenings(TIGHTENINGS_PER_ROUND);
    const int lsock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (lsock < 0 || ::bind(lsock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(lsock, 1) != 0 ||
        ::getsockname(lsock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("no loopback listener");
        return;
    }
    const int tx = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(tx, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int rx = ::accept(lsock, nullptr, nullptr);
    std::vector<std::uint8_t> buf(ZPC_RX_CHUNK_SIZE);
    std::int64_t total = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::thread sender([&] {
            std::size_t sent = 0;
            while (sent < blob.size()) {
                const ssize_t n = ::send(tx, blob.data() + sent, blob.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += static_cast<std::size_t>(n);
            }
        });
        std::size_t got = 0;
        std::uint32_t words = 0;
        while (got < blob.size()) {
            const ssize_t n = ::recv(rx, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i + 3 < n; i += 4) words += buf[static_cast<std::size_t>(i)];
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(words);
        sender.join();
        total += std::int64_t{TIGHTENINGS_PER_ROUND} * SAMPLES_PER_TIGHTENING;
    }
    ::close(rx);
    ::close(tx);
    ::close(lsock);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    g_raw_samples_per_s = static_cast<double>(total) / wall;
}
BENCHMARK(BM_RawRecv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Voluntary and involuntary context switches of every thread but this one.
std::int64_t other_threads_switches() {
    std::int64_t sum = 0;
    const std::string self = std::to_string(::gettid());
    DIR* d = ::opendir("/proc/self/task");
    if (d == nullptr) return 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string tid = e->d_name;
        if (tid == "." || tid == ".." || tid == self) continue;
        std::ifstream f("/proc/self/task/" + tid + "/status");
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                sum += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    ::closedir(d);
    return sum;
}

double cpu_s(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_SamplesThroughWorker(benchmark::State& state) {
    Connected c;
    if (!c.ok) {
        state.SkipWithError("could not connect to the fake unit");
        return;
    }
    const Bytes blob = tightenings(TIGHTENINGS_PER_ROUND);
    std::int64_t total = 0;
    double flight_bytes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::thread sender([&] { c.unit.send_now(blob); });
        int results = 0;
        std::int64_t next_number = 1;
        std::int64_t samples = 0;
        bool in_order = true;
        while (results < TIGHTENINGS_PER_ROUND) {
            auto m = c.g_queue.get(WAIT);
            if (!m) break;
            if (m->code == QCode_e::APPEND_SAMPLES) {
                const auto& batch = m->get<std::vector<Sample>>(2);
                // What the message holds on the heap and in the queue's slot.
                flight_bytes += static_cast<double>(sizeof(Message) + m->payload.capacity() * sizeof(MsgItem) +
                                                    batch.capacity() * sizeof(Sample));
                for (const Sample& s : batch) {
                    in_order = in_order && s.number == next_number;
                    ++next_number;
                    ++samples;
                }
            } else if (m->code == QCode_e::APPEND_TABLE_DATA) {
                ++results;
                next_number = 1;
            }
        }
        sender.join();
        // The client's acknowledgements, so the socket never fills up.
        c.unit.read_now(static_cast<std::size_t>(4 * results), 1000);
        if (results < TIGHTENINGS_PER_ROUND || !in_order ||
            samples != std::int64_t{TIGHTENINGS_PER_ROUND} * SAMPLES_PER_TIGHTENING) {
            state.SkipWithError("samples lost, misnumbered or stalled");
            return;
        }
        total += samples;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["bytes_per_sample_in_flight"] = total > 0 ? flight_bytes / static_cast<double>(total) : 0;
    if (g_raw_samples_per_s > 0)
        state.counters["ratio_to_raw_recv"] = static_cast<double>(total) / wall / g_raw_samples_per_s;
}
BENCHMARK(BM_SamplesThroughWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// CPU and wake-ups (context switches) of every thread but this one (the
// worker's, as the fake unit runs no thread of its own here) over a few
// seconds of a quiet link, answering the client's heartbeats as the unit would.
void BM_WorkerIdleCpu(benchmark::State& state) {
    Connected c;
    if (!c.ok) {
        state.SkipWithError("could not connect to the fake unit");
        return;
    }
    double pct = 0;
    double wakeups = 0;
    for (auto _ : state) {
        const std::int64_t s0 = other_threads_switches();
        const double p0 = cpu_s(CLOCK_PROCESS_CPUTIME_ID), m0 = cpu_s(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            Bytes got = c.unit.read_available_now(100);
            for (std::size_t i = 0; i + 1 < got.size(); i += 2)
                if (got[i] == 28 && got[i + 1] == 0) c.unit.send_now(unitmsg::heartbeat_resp());
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double others = (cpu_s(CLOCK_PROCESS_CPUTIME_ID) - p0) - (cpu_s(CLOCK_THREAD_CPUTIME_ID) - m0);
        pct = 100.0 * others / wall;
        wakeups = static_cast<double>(other_threads_switches() - s0) / wall;
        if (!c.worker.is_process_thread_alive()) state.SkipWithError("the link dropped while idle");
    }
    state.counters["worker_cpu_percent"] = pct;
    state.counters["worker_wakeups_per_s"] = wakeups;
}
BENCHMARK(BM_WorkerIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole download from a unit that sends each message only after the client
// has acknowledged the one before, as the unit does: the time the worker takes
// for the settings and all 200 programs, PROGRESS 1 to 200 included.
void BM_DownloadPacedByAcks(benchmark::State& state) {
    Connected c;
    if (!c.ok) {
        state.SkipWithError("could not connect to the fake unit");
        return;
    }
    std::vector<Bytes> messages{unitmsg::settings()};
    for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER; ++i) {
        unitmsg::Program p;
        p.index = static_cast<std::uint16_t>(i);
        messages.push_back(unitmsg::program(p));
    }
    for (auto _ : state) {
        c.w_queue.put(Message(QCode_e::DOWNLOAD_FROM_UNIT));
        if (!c.unit.read_now(2)) {
            state.SkipWithError("no download request");
            return;
        }
        bool acked = true;
        for (const Bytes& m : messages) {
            c.unit.send_now(m);
            if (!c.unit.read_now(2)) {
                acked = false;
                break;
            }
        }
        std::int64_t progress = 0;
        bool done = false;
        while (acked && !done) {
            auto m = c.g_queue.get(WAIT);
            if (!m) break;
            if (m->code == QCode_e::PROGRESS) progress = m->get<std::int64_t>(1);
            done = m->code == QCode_e::DOWNLOADED_DATA_AVAILABLE;
        }
        if (!done || progress != MACHINE_VALUES_PRGS_NUMBER) {
            state.SkipWithError("download incomplete");
            return;
        }
    }
}
BENCHMARK(BM_DownloadPacedByAcks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
