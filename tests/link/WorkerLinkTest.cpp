// The worker's runs: connecting and the firmware verdict, the ways a run ends,
// and the commands that steer it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/link/WorkerTest.h"

using namespace workertest;

namespace {

struct FwRow {
    const char* fw;
    QCode_e code;
    const char* required;  // item 1 of the incompatibility codes
    bool clock_set;        // the unit's clock is set after CONNECTED
};

// The reference is 0x.00.21 with hardware letters H, G and M.
const FwRow fw_rows[] = {
    {"0H.00.22", QCode_e::CONNECTED, "", true},
    {"0G.00.21", QCode_e::CONNECTED, "", false},
    {"0H.00.21", QCode_e::CONNECTED, "", false},
    {"0M.01.00", QCode_e::CONNECTED, "", true},
    {"0H.00.20", QCode_e::INCOMPATIBLE_FW_MINOR, "0H.00.21", false},
    {"0M.00.19", QCode_e::INCOMPATIBLE_FW_MINOR, "0M.00.21", false},
    {"1G.00.30", QCode_e::INCOMPATIBLE_FW_MAJOR, "0G.00.21", false},
    {"1H.00.30", QCode_e::INCOMPATIBLE_FW_MAJOR, "0H.00.21", false},
    {"0X.00.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0h.00.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H.00.2", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H.00.220", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H.0.22", QCode_e::UNKNOWN_UNIT, "", false},
    // Texts that cannot be read where the check reads numbers.
    {"0H.0a.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H.+1.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H. 1.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H.00.-2", QCode_e::UNKNOWN_UNIT, "", false},
    {"xH.00.22", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H..0022", QCode_e::UNKNOWN_UNIT, "", false},
    {"0H000.22", QCode_e::UNKNOWN_UNIT, "", false},
    // Parts after the third are not read: 0 and 2 give minor 2.
    {"0H.0.2.2", QCode_e::INCOMPATIBLE_FW_MINOR, "0H.00.21", false},
    {"0H.22.1.", QCode_e::CONNECTED, "", true},
    {"", QCode_e::UNKNOWN_UNIT, "", false},
};

int dead_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

TEST(WorkerLink, FirmwareVerdictAfterConnect) {
    for (const FwRow& row : fw_rows) {
        SCOPED_TRACE(std::string("firmware \"") + row.fw + "\"");
        Rig rig;
        Message m = rig.connect_with(row.fw);
        ASSERT_EQ(code_name(m.code), code_name(row.code));
        if (row.code == QCode_e::CONNECTED) {
            ASSERT_EQ(m.size(), 3u);
            EXPECT_EQ(m.get<std::string>(1), "127.0.0.1");
            const SettingsData& s = m.get<SettingsData>(2);
            EXPECT_EQ(value_to_text(s.get_datafield_value(s.id_unit_fwversion)), row.fw);
        } else if (row.code == QCode_e::UNKNOWN_UNIT) {
            EXPECT_EQ(m.size(), 1u);
        } else {
            ASSERT_EQ(m.size(), 2u);
            EXPECT_EQ(m.get<std::string>(1), row.required);
        }
        // The clock setting (word 70) goes out before the result-information
        // request (71), and only for a compatible unit from minor 22 on.
        auto first = rig.unit.read_now(2, WAIT_MS);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(FakeUnit::hex(*first), FakeUnit::hex(unitmsg::u16(row.clock_set ? 70 : 71)));
        // Whatever the verdict, the link stays up until the main window
        // disconnects, and tightenings are forwarded meanwhile.
        rig.unit.send_now(unitmsg::acq_start());
        rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    }
}

TEST(WorkerLink, FailedConnectEndsTheRunAndANewRunStarts) {
    struct Row {
        const char* what;
        bool dead_port;
        std::string address;
    };
    const Row rows[] = {
        {"nobody listens on the port", true, "127.0.0.1"},
        {"not a dotted IPv4 address", false, "unit.local"},
        {"blank address", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeClock clock;
        MessageQueue g, w;
        FakeUnit unit;
        Worker worker(g, w, row.dead_port ? dead_loopback_port() : unit.port(), clock);
        for (int run = 0; run < 2; ++run) {
            worker.start_process_thread();
            w.put(make_message(QCode_e::CONNECT, row.address));
            auto m = g.get(std::chrono::milliseconds(WAIT_MS));
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(code_name(m->code), code_name(QCode_e::CONNECTION_FAILED));
            ASSERT_EQ(m->size(), 2u);
            EXPECT_EQ(m->get<std::string>(1), row.address);
            // The report comes last: the run has already ended.
            EXPECT_FALSE(worker.is_process_thread_alive());
        }
    }
}

TEST(WorkerLink, RunsStartCleanAfterAFailureAndAfterAStop) {
    Rig rig;
    rig.worker.start_process_thread();
    rig.put(QCode_e::CONNECT, std::string("no-address"));
    rig.expect(QCode_e::CONNECTION_FAILED);
    ASSERT_TRUE(rig.wait_run_ended());

    rig.connect();
    testing::internal::CaptureStdout();
    rig.put(QCode_e::WORKER_STOP);
    ASSERT_TRUE(rig.wait_run_ended());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Worker thread received stop cmd\n"), std::string::npos) << out;
    EXPECT_TRUE(rig.unit.peer_closed_now(WAIT_MS)) << "a stopped run leaves no link open";
    EXPECT_TRUE(rig.g_queue.empty()) << "a stop sends no report";

    // The next Connect gets its verdict, never a stale DISCONNECTED.
    testing::internal::CaptureStdout();
    rig.connect();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Worker process running\n"), std::string::npos);
}

TEST(WorkerLink, LinkClosedByTheUnitIsAFailureNotADisconnect) {
    Rig rig;
    rig.connect();
    rig.unit.close_now();
    Message m = rig.expect(QCode_e::CONNECTION_FAILED);
    EXPECT_EQ(m.get<std::string>(1), "127.0.0.1");
    EXPECT_TRUE(rig.wait_run_ended());
}

TEST(WorkerLink, DisconnectDiscardsTheCommandsQueuedBehindIt) {
    Rig rig;
    rig.connect();
    rig.put(QCode_e::DISCONNECT);
    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.expect(QCode_e::DISCONNECTED);
    EXPECT_TRUE(rig.wait_run_ended());
    EXPECT_TRUE(rig.w_queue.empty());
    // No download request reached the unit before the link closed.
    EXPECT_TRUE(rig.unit.peer_closed_now(WAIT_MS));
    EXPECT_EQ(rig.unit.received().size(), 4u);  // intro request and result-information request only
    EXPECT_TRUE(rig.quiet());
}

TEST(WorkerLink, ErrorInAPassClosesTheLinkAndReportsAFailure) {
    Rig rig;
    rig.connect();
    // An upload that does not carry 200 programs cannot be carried out.
    rig.put(QCode_e::UPLOAD_TO_UNIT, SettingsData{}, PrgsData{});
    Message m = rig.expect(QCode_e::CONNECTION_FAILED);
    EXPECT_EQ(m.get<std::string>(1), "127.0.0.1");
    EXPECT_TRUE(rig.unit.peer_closed_now(WAIT_MS));
    EXPECT_TRUE(rig.wait_run_ended());
}

TEST(WorkerLink, SleepsOnceForTheLongestAndBeforeTheClientSteps) {
    Rig rig;
    rig.put(QCode_e::WORKER_SLEEP, std::int64_t{1});
    rig.put(QCode_e::WORKER_SLEEP, 0.02);
    rig.put(QCode_e::WORKER_SLEEP, 2.0);
    rig.put(QCode_e::CONNECT, std::string("127.0.0.1"));
    rig.worker.start_process_thread();
    // The sleep counts from when the worker takes it: a loaded machine may
    // start the thread late, so move the clock only after that.
    ASSERT_TRUE(rig.commands_taken());
    EXPECT_FALSE(rig.unit.accept_now(100));
    rig.clock.advance_ms(1000);
    EXPECT_FALSE(rig.unit.accept_now(100));
    rig.clock.advance_ms(1000);
    EXPECT_TRUE(rig.unit.accept_now(WAIT_MS));
}

TEST(WorkerLink, StopEndsALongSleepAndDestructionEndsARun) {
    {
        Rig rig;
        rig.put(QCode_e::WORKER_SLEEP, 1e6);
        rig.worker.start_process_thread();
        rig.put(QCode_e::WORKER_STOP);
        EXPECT_TRUE(rig.wait_run_ended());
    }
    {
        Rig rig;
        rig.connect();
        rig.put(QCode_e::WORKER_SLEEP, 1e6);
    }  // the worker's destructor stops and joins its thread
}

TEST(WorkerLink, StartNeverReplacesALiveRun) {
    Rig rig;
    rig.connect();
    rig.worker.start_process_thread();  // a second Connect while the first run lives
    EXPECT_TRUE(rig.worker.is_process_thread_alive());
    rig.unit.send_now(unitmsg::acq_start());
    EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).size(), 11u);
}
