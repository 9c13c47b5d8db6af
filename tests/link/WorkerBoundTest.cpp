// g_queue's bound holds the worker back: a window that falls behind makes the
// worker leave the socket unread, nothing is lost or reordered, the time held
// counts toward no time-out, and commands still work while it holds.
#include <algorithm>
#include <thread>

#include "tests/link/WorkerTest.h"

using namespace workertest;

namespace {

Bytes torque_words(int first, int count) {
    Bytes out;
    for (int i = first; i < first + count; ++i) {
        const Bytes w = unitmsg::torque(i * 1000);
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

unitmsg::AcqStart torque_target(std::uint16_t trg_delay_ms) {
    unitmsg::AcqStart a;
    a.ttm_onoff = 1;
    a.trg_delay = trg_delay_ms;
    return a;
}

// Waits (real time) until g_queue holds n messages.
bool queue_reaches(Rig& rig, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (rig.g_queue.qsize() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(WorkerBound, AWindowBehindHoldsTheUnitBackAndLosesNothing) {
    constexpr std::size_t BOUND = 2 * PASS_MESSAGES_MAX + 4;
    constexpr int SAMPLES = 3000;
    Rig rig;
    rig.connect();
    rig.g_queue.set_bound(BOUND);
    unitmsg::Stats ok;
    ok.ok = 1;
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(1, SAMPLES),
                                    unitmsg::end_word(), unitmsg::tqmax_text("9.00"), unitmsg::stats(ok)}));

    // The window is slow: it takes a message only now and then.
    std::size_t most_waiting = 0;
    std::vector<std::int64_t> got;
    std::vector<std::string> codes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (codes.empty() || codes.back() != "APPEND_TABLE_DATA") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stream never ended; " << got.size() << " samples";
        most_waiting = std::max(most_waiting, rig.g_queue.qsize());
        auto m = rig.g_queue.get(std::chrono::milliseconds(WAIT_MS));
        ASSERT_TRUE(m.has_value()) << "the worker stopped after " << got.size() << " samples";
        codes.push_back(qcode_name(m->code));
        if (m->code == QCode_e::APPEND_SAMPLES) {
            for (std::int64_t n : numbers(m->get<std::vector<Sample>>(2))) got.push_back(n);
        }
        if (codes.size() % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_LE(most_waiting, BOUND) << "the worker ran past the bound";
    EXPECT_GE(most_waiting, BOUND - PASS_MESSAGES_MAX) << "the window never fell behind: the test proves nothing";
    ASSERT_EQ(got.size(), static_cast<std::size_t>(SAMPLES));
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<std::int64_t>(i) + 1) << "at " << i;
    EXPECT_EQ(codes.front(), "APPEND_TQ_MIN_AND_MAX");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "TQ_MAX_AS_STR"), 1);
    rig.client_sends(unitmsg::cat({unitmsg::pos_resp(), unitmsg::pos_resp()}));

    // Held again, the worker still takes its commands: a stop ends the run.
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(1, 300)}));
    ASSERT_TRUE(queue_reaches(rig, BOUND - PASS_MESSAGES_MAX));
    rig.put(QCode_e::WORKER_STOP);
    EXPECT_TRUE(rig.wait_run_ended());
    EXPECT_LE(rig.g_queue.qsize(), BOUND);
}

TEST(WorkerBound, TimeHeldIsNotTheUnitsSilence) {
    // Room for the acquisition start and two batches: the worker holds right
    // after the last sample the unit sent, and the unit stays silent.
    constexpr std::size_t BOUND = PASS_MESSAGES_MAX + 2;
    constexpr std::int64_t LIMIT_MS = CVARS_ACQ_RESULT_TIMEOUT_MS + 500;
    Rig rig;
    rig.connect();
    rig.g_queue.set_bound(BOUND);
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(500)), torque_words(1, 20)}));
    ASSERT_TRUE(queue_reaches(rig, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker is holding now
    EXPECT_EQ(rig.g_queue.qsize(), 3u);
    rig.clock.advance_ms(3 * LIMIT_MS);  // the window was busy for that long

    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    rig.expect(QCode_e::APPEND_SAMPLES);
    rig.expect(QCode_e::APPEND_SAMPLES);
    EXPECT_TRUE(rig.quiet(200)) << "the watchdog counted the time held";

    // Once the worker listens again, the unit's silence counts as before.
    rig.clock.advance_ms(LIMIT_MS - 1);
    EXPECT_TRUE(rig.quiet());
    rig.clock.advance_ms(1);
    rig.expect(QCode_e::DISCONNECTED);
    EXPECT_TRUE(rig.wait_run_ended());
}
