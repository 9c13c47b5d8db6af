#pragma once
// A worker on a real thread against the scripted fake unit on 127.0.0.1, with
// real queues. The test plays the main window: it puts commands on w_queue and
// reads the worker's reports off g_queue. Time-outs run on a fake clock, so
// nothing expires unless a test moves it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/Worker.h"
#include "records/Clock.h"
#include "records/Codes.h"
#include "records/CommonVars.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

namespace workertest {

using unitmsg::Bytes;
constexpr int WAIT_MS = 5000;

inline std::string code_name(int code) { return qcode_name(code); }

struct Rig {
    FakeClock clock;
    // The test plays every word of the unit, heartbeat answers included.
    FakeUnit unit{FakeUnit::Heartbeats::silent};
    MessageQueue g_queue;
    MessageQueue w_queue;
    Worker worker{g_queue, w_queue, unit.port(), clock};

    void put(QCode_e code) { w_queue.put(Message(code)); }
    template <class... Items>
    void put(QCode_e code, Items&&... items) {
        w_queue.put(make_message(code, std::forward<Items>(items)...));
    }

    // The next report; a failed expectation (and a NONE message) when none comes.
    Message next(int timeout_ms = WAIT_MS) {
        auto m = g_queue.get(std::chrono::milliseconds(timeout_ms));
        if (!m) {
            ADD_FAILURE() << "no report on g_queue within " << timeout_ms << " ms";
            return Message();
        }
        return std::move(*m);
    }
    Message expect(QCode_e code) {
        Message m = next();
        EXPECT_EQ(code_name(m.code), code_name(code));
        return m;
    }
    // True when nothing arrives on g_queue for a short real time.
    bool quiet(int ms = 100) {
        auto m = g_queue.get(std::chrono::milliseconds(ms));
        if (m) ADD_FAILURE() << "unexpected " << code_name(m->code);
        return !m;
    }

    // The client must send exactly these bytes next.
    void client_sends(const Bytes& want) {
        auto got = unit.read_now(want.size(), WAIT_MS);
        ASSERT_TRUE(got.has_value()) << "client did not send " << FakeUnit::hex(want);
        EXPECT_EQ(FakeUnit::hex(*got), FakeUnit::hex(want));
    }

    // True once the worker has taken every command: it carries out a command
    // taken before the client's next step, so what the unit sends from now on
    // is read after those commands.
    bool commands_taken(int timeout_ms = WAIT_MS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!w_queue.empty()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool wait_run_ended(int timeout_ms = WAIT_MS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (worker.is_process_thread_alive()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Starts a run, connects it and answers the intro; returns the worker's verdict.
    Message connect_with(const std::string& fw) {
        worker.start_process_thread();
        put(QCode_e::CONNECT, std::string("127.0.0.1"));
        EXPECT_TRUE(unit.accept_now(WAIT_MS));
        client_sends(unitmsg::u16(20));
        unitmsg::Intro intro;
        intro.fw = fw;
        unit.send_now(unitmsg::intro(intro));
        return next();
    }
    // Connects to a unit that needs no clock setting and takes the client's
    // result-information request, so the next client bytes are the test's own.
    void connect() {
        Message m = connect_with("0H.00.21");
        ASSERT_EQ(code_name(m.code), code_name(QCode_e::CONNECTED));
        client_sends(unitmsg::u16(71));
    }
};

inline std::vector<std::int64_t> numbers(const std::vector<Sample>& s) {
    std::vector<std::int64_t> v;
    for (const Sample& x : s) v.push_back(x.number);
    return v;
}

inline std::vector<double> torques(const std::vector<Sample>& s) {
    std::vector<double> v;
    for (const Sample& x : s) v.push_back(x.torque);
    return v;
}

}  // namespace workertest
