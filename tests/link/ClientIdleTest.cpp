/*
 * Checks how the idle client keeps the link alive and reacts to what the unit sends: the heartbeat
 * and its time limit, the clock setting that holds back the result-information request, and
 * messages that come unprompted. Each case builds its own LinkRig, brings the link up, then moves
 * the rig's clock by hand and calls Manage(), so time limits are met to the millisecond. The
 * unit's bytes are sent before the step that should read them, and the client's answers, or its
 * silence, are checked after it.
 */
#include <ctime>

#include "tests/link/LinkTestSupport.h"

using namespace unitmsg;

namespace {

// The heartbeat request goes out a full second after the timer's last restart.
void HeartbeatDueAfterASecond(LinkRig& r) {
    // Silence at 999 ms and a request at 1000 ms pin the limit from both sides. The caller must
    // come straight from a timer restart with the clock unmoved, and is left with a request
    // pending.
    r.clock.advance_ms(999);
    r.client.Manage();
    r.expect_client_silent();
    r.clock.advance_ms(1);
    r.client.Manage();
    r.expect_from_client({0x1C, 0x00});
}

}  // namespace

TEST(ClientIdle, HeartbeatAfterASecondOfSilenceAndOnlyOne) {
    LinkRig r;
    r.bring_up();
    HeartbeatDueAfterASecond(r);
    EXPECT_TRUE(r.client.GetHeartbeatPending());
    // Twice the heartbeat interval but still inside the 5000 ms allowed for an answer, so silence
    // here shows that a pending request is not repeated.
    r.clock.advance_ms(2000);
    r.client.Manage();
    r.expect_client_silent();

    r.unit.send_now(heartbeat_resp());
    r.client.Manage();
    EXPECT_FALSE(r.client.GetHeartbeatPending());
    // The answer restarts the timer: the next request is due a full second after it, not after the
    // previous request.
    HeartbeatDueAfterASecond(r);
}

TEST(ClientIdle, MissingHeartbeatAnswerEndsTheLink) {
    LinkRig r;
    r.bring_up();
    HeartbeatDueAfterASecond(r);

    CaptureStdout out;
    // The limit has to be passed, not just reached: at 5000 ms the link still lives, at 5001 ms it
    // fails.
    r.clock.advance_ms(5000);
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    r.clock.advance_ms(1);
    r.client.Manage();
    EXPECT_EQ(out.text(), "ZPC: no heartbeat answer from the unit in 5000 ms\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    EXPECT_TRUE(r.client.GetConnectionError());
    // The failure must also reach the unit as a closed socket, not only show in the client's own
    // state.
    EXPECT_TRUE(r.unit.peer_closed_now(2000));
}

// Only bytes of a message the client recognises postpone the verdict on an
// unanswered heartbeat, a message still arriving included; noise does not.
TEST(ClientIdle, OnlyRecognisedBytesKeepAnUnansweredLinkAlive) {
    struct Send {
        int at_ms;  // after the heartbeat request
        Bytes bytes;
    };
    struct Row {
        const char* name;
        std::vector<Send> sends;
        // Steps are 250 ms apart, so a silent link, still alive at 5000, fails at 5250. A
        // recognised message at 4500 starts the 5000 ms afresh: alive at 9500, failed at 9750. Two
        // bytes of a reset word at 4000 carry the link past 5250, but once the next two disprove
        // it at 6000 the delay is withdrawn and the link fails in that step.
        int fails_at_ms;  // first step of the link's failure; 0: it lives
        ZPC_ManageState_e state_at_end;
    };
    const Bytes acq = acq_start();
    const Bytes noise(1500, 0x00);
    std::vector<Send> stream;
    for (int at = 250; at <= 9000; at += 250) stream.push_back({at, noise});
    const Row rows[] = {
        {"silent", {}, 5250, ZPC_CLIENT_CONNECTION},
        {"a stray byte every 4 s", {{0, {0x00}}, {4000, {0x00}}, {8000, {0x00}}}, 5250, ZPC_CLIENT_CONNECTION},
        {"a stream of noise", stream, 5250, ZPC_CLIENT_CONNECTION},
        {"acquisition start arriving slowly",
         {{4000, Bytes(acq.begin(), acq.begin() + 2)},
          {8000, Bytes(acq.begin() + 2, acq.begin() + 20)},
          {12000, Bytes(acq.begin() + 20, acq.end())}},
         0,
         ZPC_CLIENT_ACQUIRING_DATA},
        {"reset word arriving slowly", {{4500, {0xFB, 0xFF}}, {9000, {0xFF, 0xFF}}}, 0,
         ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE},
        {"start of a reset word that proves to be noise", {{4000, {0xFA, 0xFF}}, {6000, {0x00, 0x00}}}, 6000,
         ZPC_CLIENT_CONNECTION},
        {"a lone byte is not yet a message", {{4000, {0xFA}}}, 5250, ZPC_CLIENT_CONNECTION},
        {"result information switched on late", {{4500, result_info_on()}}, 9750, ZPC_CLIENT_CONNECTION},
    };
    for (const auto& row : rows) {
        LinkRig r;
        r.bring_up();
        HeartbeatDueAfterASecond(r);
        r.client.SetReceiveWait(0);  // what the unit sent is in the socket before each step
        CaptureStdout out;
        std::size_t next = 0;
        int failed_at = 0;
        for (int t = 0; t <= 13000 && failed_at == 0; t += 250) {
            if (t > 0) r.clock.advance_ms(250);
            // next moves on only when a send's time equals t, so the times in a row must ascend
            // and be multiples of 250; any other time would hold back that send and those after
            // it.
            for (; next < row.sends.size() && row.sends[next].at_ms == t; ++next)
                ASSERT_TRUE(r.unit.send_now(row.sends[next].bytes)) << row.name;
            r.client.Manage();
            if (r.client.GetConnectionError()) failed_at = t;
        }
        EXPECT_EQ(failed_at, row.fails_at_ms) << row.name;
        EXPECT_EQ(r.state(), row.state_at_end) << row.name;
        // Counted rather than compared with the whole text, as rows with noise may also print
        // lines about discarded bytes.
        EXPECT_EQ(out.count("no heartbeat answer"), row.fails_at_ms > 0 ? 1 : 0) << row.name;
    }
}

// By the time of the step 6000 ms have passed, more than the 5000 ms limit. If Manage() judged the
// time before reading the socket, it would drop a link whose answer had already arrived.
TEST(ClientIdle, AnswerWaitingInTheSocketIsReadBeforeJudging) {
    LinkRig r;
    r.bring_up();
    HeartbeatDueAfterASecond(r);
    r.unit.send_now(heartbeat_resp());
    r.clock.advance_ms(6000);  // the loop was held up; the answer is in the socket
    CaptureStdout out;
    r.client.Manage();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    EXPECT_FALSE(r.client.GetHeartbeatPending());
}

TEST(ClientIdle, ClockSettingThenResultInformationRequest) {
    struct Row {
        Bytes answer;
        std::string line;
    };
    const Row rows[] = {{pos_resp(), ""}, {deny(), "ZPC: the unit refused the clock setting\n"}};
    for (const auto& row : rows) {
        LinkRig r;
        std::tm when{};
        // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2026, 14:07:09; the
        // message below carries 0x1A for 26 and 0x03 for March. mktime reads it as local time, and
        // the bytes expected are local time too.
        when.tm_year = 2026 - 1900;
        when.tm_mon = 2;
        when.tm_mday = 5;
        when.tm_hour = 14;
        when.tm_min = 7;
        when.tm_sec = 9;
        when.tm_isdst = -1;
        r.clock.set_wall(Clock::wall_time::clock::from_time_t(std::mktime(&when)));
        r.bring_up({}, false);
        r.client.RequestRtcSync();
        r.client.Manage();
        r.expect_from_client({0x46, 0x00, 0x1A, 0x03, 0x05, 0x0E, 0x07, 0x09});
        r.client.Manage();
        r.expect_client_silent();  // the result-information request waits for the answer
        CaptureStdout out;
        r.unit.send_now(row.answer);
        r.client.Manage();
        // A refusal costs one printed line and nothing else: either answer lets the
        // result-information request go out.
        EXPECT_EQ(out.text(), row.line);
        r.client.Manage();
        r.expect_from_client({0x47, 0x00});
        r.unit.send_now(result_info_on());
        r.client.Manage();
        EXPECT_TRUE(r.client.GetResultInfoOn());
        // 900 ms stays under the heartbeat's second, so any byte seen here could only be a
        // repeated request.
        r.clock.advance_ms(900);
        r.client.Manage();
        r.expect_client_silent();  // asked once per connection
    }
}

TEST(ClientIdle, MessagesTheUnitSendsUnprompted) {
    struct Row {
        const char* name;
        Bytes in;
        std::string lines;
        ZPC_ManageState_e state;
        Bytes sent;
        // Bytes still buffered after the step. Unknown bytes are dropped one at a time while at
        // least two are there, so 19 00 loses its 19 and keeps the 00, and FA FF 00 00 loses three
        // and keeps one. The two bytes after an acquisition start stay for the next state to read.
        std::size_t left;
    };
    const Row rows[] = {
        {"answer word with no clock setting", {0x19, 0x00}, "ZPC: unexpected byte 0x19 while idle, discarded\n",
         ZPC_CLIENT_IDLE, {}, 1},
        {"half a reset word", {0xFA, 0xFF}, "", ZPC_CLIENT_IDLE, {}, 2},
        {"not quite a reset word",
         {0xFA, 0xFF, 0x00, 0x00},
         "ZPC: unexpected byte 0xfa while idle, discarded\nZPC: unexpected byte 0xff while idle, discarded\n"
         "ZPC: unexpected byte 0x00 while idle, discarded\n",
         ZPC_CLIENT_IDLE,
         {},
         1},
        {"program reset", reset_prg_word(), "", ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE, {}, 0},
        {"screw reset", reset_screw_word(), "", ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE, {0x1E, 0x00}, 0},
        {"heartbeat answer, acquisition start and more",
         cat({heartbeat_resp(), acq_start(), {0xE8, 0x03}}),
         "",
         ZPC_CLIENT_ACQUIRING_DATA,
         {0x19, 0x00},
         2},
        {"incomplete acquisition start holds back what follows", [] {
             Bytes b = acq_start();
             b.resize(20);
             return b;
         }(),
         "", ZPC_CLIENT_IDLE, {}, 20},
    };
    for (const auto& row : rows) {
        LinkRig r;
        r.bring_up();
        CaptureStdout out;
        r.unit.send_now(row.in);
        r.client.Manage();
        // Taken only when too much is left: a second step on every row could eat bytes that belong
        // to the following state.
        if (r.client.GetRxBuffered() > row.left) r.client.Manage();  // in case the bytes came apart
        EXPECT_EQ(out.text(), row.lines) << row.name;
        EXPECT_EQ(r.state(), row.state) << row.name;
        EXPECT_EQ(r.client.GetRxBuffered(), row.left) << row.name;
        if (row.sent.empty())
            r.expect_client_silent();
        else
            r.expect_from_client(row.sent);
    }
}
