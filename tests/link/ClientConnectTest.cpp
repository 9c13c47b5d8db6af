/*
 * Takes the client through connecting, the intro exchange, time-outs and disconnects. Start-up
 * leads over the connect step and the intro request to idle; a lost link, a time-out or a
 * requested disconnect leads back to ZPC_CLIENT_CONNECTION. The first two set the connection error
 * flag, a requested disconnect does not. Most tests use a LinkRig, where the test decides when
 * bytes arrive and when time passes. The response clock starts at the first step that finds its
 * message missing, so the time-out tests call Manage once before they advance the time.
 */
#include "tests/link/LinkTestSupport.h"

using namespace unitmsg;

TEST(ClientConnect, FreshClientAndFirstStep) {
    LinkRig r;
    EXPECT_EQ(r.state(), ZPC_CLIENT_INIT);
    EXPECT_FALSE(r.client.GetConnectState());
    EXPECT_FALSE(r.client.GetConnectionError());
    EXPECT_TRUE(r.client.GetProgData().empty());
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    // The program list is filled by the first step, not by the constructor. The size is asserted
    // because the next line indexes entry 17, which must equal a default PrgsData.
    ASSERT_EQ(r.client.GetProgData().size(), 200u);
    EXPECT_EQ(r.client.GetProgData()[17], PrgsData());
}

TEST(ClientConnect, IntroInPiecesFillsTheSettings) {
    LinkRig r;
    r.client.SetCommand(ZPC_CMD_START_CONNECTION);
    r.client.Manage();  // start-up and connect in one step
    EXPECT_EQ(r.state(), ZPC_CLIENT_INTRO_REQ);
    EXPECT_EQ(r.client.GetCommand(), ZPC_CMD_UNKNOWN);
    // A TCP connect succeeds against a listening socket before the other side accepts, so the
    // client can be a state further on already.
    ASSERT_TRUE(r.unit.accept_now());
    r.expect_client_silent();  // the request goes out only in the next step
    r.client.Manage();
    r.expect_from_client({0x14, 0x00});

    Intro in;
    in.fw = "0H.00.22";
    in.encpulses = 0x1234;
    in.mintq = 5;
    // The top bit is set, so a signed 32-bit read would turn negative and fail the check below.
    in.maxtq = 0xA0B0C0D0;
    in.ad0 = 100, in.tq0 = 1000, in.ad1 = 200, in.tq1 = 2000, in.ad2 = 300, in.tq2 = 3000;
    in.model = "M\xB0" "DEL";  // Latin-1 stays bytes
    in.serial = "0123456789ABCDEF";  // fills its 16 bytes: no 0x00
    Bytes msg = intro(in);
    Bytes extra = {0x1D, 0x00};
    msg.insert(msg.end(), extra.begin(), extra.end());

    // Sixty bytes are less than a whole intro: the client has to wait through several steps and
    // must not count as connected until the rest arrives.
    r.unit.send_now(Bytes(msg.begin(), msg.begin() + 60));
    for (int i = 0; i < 3; ++i) r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_INTRO_RECEIVED);
    EXPECT_FALSE(r.client.GetConnectState());
    r.unit.send_now(Bytes(msg.begin() + 60, msg.end()));
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_IDLE, 20));
    EXPECT_TRUE(r.client.GetConnectState());
    EXPECT_EQ(r.client.GetRxBuffered(), 2u) << "bytes beyond the intro stay buffered";

    const SettingsData& s = r.client.GetSettingsData();
    EXPECT_EQ(s.get_datafield_text(s.id_unit_fwversion), "0H.00.22");
    EXPECT_EQ(s.get_datafield_int(s.id_td_encpulses), 0x1234);
    EXPECT_EQ(s.get_datafield_int(s.id_td_mintq), 5);
    EXPECT_EQ(s.get_datafield_int(s.id_td_maxtq), 0xA0B0C0D0);
    EXPECT_EQ(s.get_datafield_int(s.id_td_fatc_AD_0), 100);
    EXPECT_EQ(s.get_datafield_int(s.id_td_fatc_Tq_0), 1000);
    EXPECT_EQ(s.get_datafield_int(s.id_td_fatc_AD_2), 300);
    EXPECT_EQ(s.get_datafield_int(s.id_td_fatc_Tq_2), 3000);
    EXPECT_EQ(s.get_datafield_text(s.id_td_modelstring), "M\xB0" "DEL");
    EXPECT_EQ(s.get_datafield_text(s.id_td_serial), "0123456789ABCDEF");
    EXPECT_EQ(s.get_datafield_text(s.id_td_fwversion), "TD1.0");
}

TEST(ClientConnect, RefusedIntroIsDroppedAndTheNextOneCounts) {
    LinkRig r;
    r.connect_and_request_intro();
    Intro bad;
    bad.word = 26;
    CaptureStdout out;
    r.unit.send_now(intro(bad));
    // The refused intro has to leave the buffer whole, or the good one after it would be read from
    // the wrong byte.
    for (int i = 0; i < 3; ++i) r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_INTRO_RECEIVED);
    EXPECT_FALSE(r.client.GetConnectState());
    EXPECT_EQ(out.text(), "") << "a refused intro is silent";
    // Stays below the 10000 ms limit, so the second intro is still in time.
    r.clock.advance_ms(9000);
    r.unit.send_now(intro());
    EXPECT_TRUE(r.step_until_state(ZPC_CLIENT_IDLE, 20));
    EXPECT_TRUE(r.client.GetConnectState());
    r.expect_client_silent();  // the intro request is not repeated
}

TEST(ClientConnect, ConnectFailureDropsTheCommandWithoutRetry) {
    // Built without the rig, since this client needs an address where the connect fails.
    FakeClock clock;
    ZPC_ClientManage c("127.0.0.1", 1, clock);  // port 1: nothing listens
    CaptureStdout out;
    c.SetCommand(ZPC_CMD_START_CONNECTION);
    c.Manage();
    EXPECT_TRUE(c.GetConnectionError());
    EXPECT_EQ(c.GetCommand(), ZPC_CMD_UNKNOWN);
    EXPECT_EQ(c.GetStateZPCClientManage(), ZPC_CLIENT_CONNECTION);
    // The failed connect dropped the command, so further steps do not try again and the message
    // stays at one copy.
    for (int i = 0; i < 3; ++i) c.Manage();
    EXPECT_EQ(out.count("Iface_Tcp Ex: Iface_Tcp Connect Failed! "), 1) << out.text();
    c.ResetConnectionError();
    EXPECT_FALSE(c.GetConnectionError());
}

TEST(ClientConnect, ResponseTimeOutCountsFromTheFirstIncompleteWait) {
    LinkRig r;
    r.connect_and_request_intro();
    CaptureStdout out;
    r.client.Manage();  // finds the intro missing: the response clock starts
    // Too few bytes for an intro, so they wait in the buffer; they are still counted there after
    // the time-out.
    r.unit.send_now(Bytes(30, 0x19));
    r.clock.advance_ms(6000);
    r.client.Manage();  // bytes arriving do not restart the clock
    r.clock.advance_ms(4000);
    r.client.Manage();  // exactly 10000 ms: not yet
    EXPECT_EQ(r.state(), ZPC_CLIENT_INTRO_RECEIVED);
    // 6000 + 4000 + 1 = 10001 ms is the first value past the limit.
    r.clock.advance_ms(1);
    r.client.Manage();
    EXPECT_EQ(out.text(), "ZPC: no answer from the unit in 10000 ms (state ZPC_CLIENT_INTRO_RECEIVED)\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    EXPECT_EQ(r.client.GetPrevState(), ZPC_CLIENT_INTRO_RECEIVED);
    EXPECT_TRUE(r.client.GetConnectionError());
    // The time-out closes the connection but does not empty the receive buffer.
    EXPECT_EQ(r.client.GetRxBuffered(), 30u);
    EXPECT_TRUE(r.unit.peer_closed_now(2000));
}

TEST(ClientConnect, UnitClosingMidMessage) {
    LinkRig r;
    r.bring_up();
    r.command(ZPC_CMD_DOWNLOAD_REQ);
    Bytes s = settings();
    // Twenty bytes are only part of the settings, so the close finds the client still waiting for
    // the rest.
    r.unit.send_now(Bytes(s.begin(), s.begin() + 20));
    r.unit.close_now();
    CaptureStdout out;
    EXPECT_TRUE(r.step_until([&] { return r.client.GetConnectionError(); }, 20));
    EXPECT_EQ(out.text(), "Iface_Tcp Ex: connection closed by the unit\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    // The previous state keeps the place where the connection was lost.
    EXPECT_EQ(r.client.GetPrevState(), ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS);
    EXPECT_FALSE(r.client.GetConnectState());
}

TEST(ClientConnect, DisconnectInIdleTakesTwoSteps) {
    LinkRig r;
    r.bring_up();
    // True means the client was idle and took the request at once. While it is busy the same call
    // returns false and leaves the request pending, as the next test shows.
    EXPECT_TRUE(r.client.CloseConnection());
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    // The state changes one step before the connection is given up, so the client still reports
    // itself connected here.
    EXPECT_TRUE(r.client.GetConnectState());
    r.client.Manage();
    EXPECT_FALSE(r.client.GetConnectState());
    EXPECT_FALSE(r.client.GetDisconnectReq());
    EXPECT_FALSE(r.client.GetConnectionError());
    EXPECT_TRUE(r.unit.peer_closed_now(2000));
}

TEST(ClientConnect, DisconnectAskedWhileBusyIsCarriedOutOnceIdle) {
    LinkRig r;
    r.bring_up();
    r.unit.send_now(acq_start());
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_ACQUIRING_DATA));
    EXPECT_FALSE(r.client.CloseConnection());
    EXPECT_TRUE(r.client.GetDisconnectReq());
    r.unit.send_now(end_word());
    r.client.Manage();
    ASSERT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR);
    CaptureStdout out;
    // The pending request does not cut the tightening short: text and statistics are still taken,
    // and the disconnect starts in the step after idle is reached.
    r.unit.send_now(cat({tqmax_text("1.0"), stats()}));
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_IDLE, 20));
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
    r.client.Manage();
    EXPECT_FALSE(r.client.GetConnectState());
    EXPECT_FALSE(r.client.GetConnectionError());
}

TEST(ClientConnect, EachCompletedMessageRestartsTheResponseClock) {
    LinkRig r;
    r.bring_up();
    r.command(ZPC_CMD_DOWNLOAD_REQ);
    CaptureStdout out;
    r.client.Manage();  // settings missing: the clock starts
    // Just short of the limit. If the clock ran on across messages, it would expire 101 ms into
    // the wait for the first program.
    r.clock.advance_ms(9900);
    r.unit.send_now(settings());
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_DOWNLOAD_DATA_PROG, 10));
    r.expect_from_client({0x19, 0x00});
    r.client.Manage();  // first program missing: a new clock starts here
    r.clock.advance_ms(10000);
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_DATA_PROG) << "the settings' wait must not count";
    EXPECT_EQ(out.text(), "");
    r.clock.advance_ms(1);
    r.client.Manage();
    EXPECT_EQ(out.text(), "ZPC: no answer from the unit in 10000 ms (state ZPC_CLIENT_DOWNLOAD_DATA_PROG)\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
}

// A peer that keeps sending messages the client refuses gets no more time than
// a silent one: only an accepted message restarts the response clock.
TEST(ClientConnect, RefusedMessagesRestartNoClock) {
    // to_wait brings a new rig to the state named in waiting. refused is a message which that
    // state consumes whole but does not accept, so the buffer is empty again after each one.
    struct Row {
        const char* name;
        std::function<void(LinkRig&)> to_wait;
        Bytes refused;
        ZPC_ManageState_e waiting;
    };
    const Row rows[] = {
        {"intro", [](LinkRig& r) { r.connect_and_request_intro(); }, Bytes(100, 0x00), ZPC_CLIENT_INTRO_RECEIVED},
        {"settings of a download",
         [](LinkRig& r) {
             r.bring_up();
             r.command(ZPC_CMD_DOWNLOAD_REQ);
         },
         Bytes(32, 0x01), ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS},
        {"answer to an upload request",
         [](LinkRig& r) {
             r.bring_up();
             r.command(ZPC_CMD_UPLOAD_REQ);
         },
         {0x34, 0x12}, ZPC_CLIENT_WAIT_CONFIRM_UPLOAD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkRig r;
        row.to_wait(r);
        CaptureStdout out;
        r.client.Manage();  // the wait begins
        // One hundred rounds of 100 ms add up to exactly 10000 ms, which is not yet past the
        // limit, so the client must still be waiting in every round.
        for (int elapsed = 0; elapsed < 10000; elapsed += 100) {
            r.unit.send_now(row.refused);
            ASSERT_TRUE(r.step_until([&] { return r.client.GetRxBuffered() == 0; }, 20));
            ASSERT_EQ(r.state(), row.waiting) << "after " << elapsed << " ms";
            r.clock.advance_ms(100);
        }
        // At 10001 ms the wait is over, even though another complete message is on its way.
        r.clock.advance_ms(1);
        r.unit.send_now(row.refused);
        ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_CONNECTION, 20));
        EXPECT_EQ(out.count("ZPC: no answer from the unit in 10000 ms"), 1) << out.text();
        EXPECT_TRUE(r.client.GetConnectionError());
    }
}

// A flood of stray bytes prints at most a hundred lines a second; the rest of
// each second is counted in one line.
TEST(ClientConnect, StrayBytesCannotFloodTheConsole) {
    LinkRig r;
    r.bring_up();
    CaptureStdout out;
    // The last stray byte stays buffered: a command word needs two.
    const auto flood = [&](std::size_t n) {
        r.unit.send_now(Bytes(n, 0x00));
        r.client.Manage();
        ASSERT_TRUE(r.step_until([&] { return r.client.GetStepWaited(); }, 1000));
        EXPECT_EQ(r.client.GetRxBuffered(), 1u);
    };
    flood(64 * 1024);
    r.client.Manage();
    EXPECT_EQ(out.count("ZPC: unexpected byte 0x00 while idle, discarded\n"), 100);
    EXPECT_EQ(out.count("more unexpected bytes"), 0) << "the summary closes the second";
    // The summary needs both the end of the second and a further step in which the client can
    // notice it.
    r.clock.advance_ms(1000);
    r.client.Manage();
    // 65536 bytes were sent and one stays buffered, so 65535 are discarded: 100 with a line of
    // their own and 65435 in the summary.
    EXPECT_EQ(out.count("ZPC: " + std::to_string(64 * 1024 - 1 - 100) + " more unexpected bytes discarded while idle\n"),
              1)
        << out.text().substr(out.text().size() - 100);
    out.clear();
    // The byte left over from the first flood joins these 300, and one of the 301 stays behind
    // again. That makes 300 discarded: 100 printed and 200 counted.
    flood(300);
    r.clock.advance_ms(1000);
    r.client.Manage();
    EXPECT_EQ(out.count("ZPC: unexpected byte"), 100);
    EXPECT_EQ(out.count("ZPC: 200 more unexpected bytes discarded while idle\n"), 1) << out.text();
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
}
