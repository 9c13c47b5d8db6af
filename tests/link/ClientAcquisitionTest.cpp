/*
 * Plays whole tightenings against the client: the scripted unit sends a start message, torque
 * words, an end word, the peak torque text, the statistics and, when switched on, the result
 * information. A test queues bytes with send_now, calls Manage to let the client take them, then
 * checks the state, the bytes sent back and the decoded fields. Sample times and waits follow the
 * rig's clock, which moves when a test advances it. Order matters: bytes must be queued before the
 * step meant to read them, and new-data flags cleared before the next tightening is awaited.
 */
#include "tests/link/LinkTestSupport.h"

using namespace unitmsg;

namespace {

// Idle client with result information switched on when asked.
void BringUp(LinkRig& r, bool result_info) {
    r.bring_up();
    if (result_info) {
        // The switch is a message from the unit, so the client has to take one step before the
        // flag can be checked.
        r.unit.send_now(result_info_on());
        r.client.Manage();
        ASSERT_TRUE(r.client.GetResultInfoOn());
    }
}

// Returns void because a failing ASSERT_TRUE leaves the function with a bare return. The
// acknowledgement is read here and the new-limits flag cleared, so that later checks see only what
// follows the start.
void StartAcquisition(LinkRig& r, const AcqStart& a = {}) {
    r.unit.send_now(acq_start(a));
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_ACQUIRING_DATA, 10));
    r.expect_from_client({0x19, 0x00});
    r.client.SetNewTqLimitsRead();
}

// One word in, one step: the sample the step produced.
std::optional<ZPC_ClientManage::TorqueTime> Feed(LinkRig& r, const Bytes& word) {
    r.unit.send_now(word);
    r.client.Manage();
    return r.client.GetTorqueTimeValueTuple();
}

}  // namespace

TEST(ClientAcquisition, TorqueTargetWithResultInformation) {
    LinkRig r;
    BringUp(r, true);
    AcqStart a;
    a.max = 123456;
    a.prgcurr = 7;
    a.unit = 1;
    a.trg_delay = 1000;
    r.unit.send_now(acq_start(a));
    r.client.Manage();
    // One step both reads the start message and acknowledges it.
    r.expect_from_client({0x19, 0x00});
    ASSERT_TRUE(r.client.NewTqLimitsToRead());
    const AcqStartData& acq = r.client.GetAcqStartData();
    EXPECT_EQ(acq.get_datafield_int(acq.id_max), 123456);
    EXPECT_EQ(acq.get_datafield_int(acq.id_prgcurr), 7);
    EXPECT_EQ(acq.get_datafield_int(acq.id_trg_delay), 1000);

    // sample tells whether the step must yield a value; torque and t are compared only if it does.
    struct Row {
        Bytes word;
        bool sample;
        std::int64_t torque;
        double t;
        int advance_ms;  // before the next word
    };
    // Torque is the magnitude of a signed 32-bit word: 0xFFFFFFFC is -4 and gives 4, and
    // 0x80000000 gives 2147483648, which no longer fits 32 signed bits. Times count from the word
    // 1000 and add up the advances: 4 ms, 4 + 4 = 8 ms, then 8 + 2 = 10 ms for the end word, which
    // is itself a sample of torque 0.
    const Row rows[] = {
        {torque(0), false, 0, 0, 0},
        {torque(1000), true, 1000, 0.0, 4},
        {torque(-1000), true, 1000, 0.004, 4},
        {u32(0x80000000u), true, 2147483648LL, 0.008, 0},
        {u32(0xFFFFFFFFu), true, 1, 0.008, 0},
        {u32(0xFFFFFFFCu), true, 4, 0.008, 2},
        {end_word(), true, 0, 0.010, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto s = Feed(r, rows[i].word);
        ASSERT_EQ(s.has_value(), rows[i].sample) << "row " << i;
        if (s) {
            EXPECT_EQ(s->first, rows[i].torque) << "row " << i;
            EXPECT_NEAR(s->second, rows[i].t, 1e-9) << "row " << i;
        }
        r.clock.advance_ms(rows[i].advance_ms);
    }
    // The step that takes the end word has already moved on to waiting for the peak torque text.
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR);
    r.client.Manage();
    EXPECT_FALSE(r.client.GetTorqueTimeValueTuple().has_value()) << "a sample lasts one step";

    // Capturing starts before the step that prints. The whole output is compared, so one extra
    // line would fail the test.
    CaptureStdout out;
    r.unit.send_now(tqmax_text("12.34"));
    r.client.Manage();
    r.expect_from_client({0x19, 0x00});
    EXPECT_TRUE(r.client.NewTqMaxAsStr());
    EXPECT_EQ(r.client.GetTqMaxAsStr(), "12.34");
    EXPECT_EQ(out.text(), "TqMaxStr: 12.34\n");
    r.client.SetTqMaxAsStrRead();

    Stats st;
    // The values show up wrong conversions: -1 survives only a signed read, 0x12345 does not fit
    // 16 bits, and an actual of 12345 read as a real must come out divided by 1000.
    st.cmk = -1;
    st.prgcurr = 0x12345;
    st.actual = 12345;
    st.ok = 3;
    st.nok = 1;
    st.result = 0x01;  // only 0xFF is OK
    r.unit.send_now(stats(st));
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_RESULT_INFO);
    // With result information on, the statistics do not finish the tightening: the table counts as
    // new only after the next message.
    EXPECT_FALSE(r.client.NewTableData());
    r.unit.send_now(result_info("DESCR", std::string(64, 'S')));
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    ASSERT_TRUE(r.client.NewTableData());
    r.expect_client_silent();  // statistics and result information go unacknowledged

    // t refers to the client's own table, so the checks after the second tightening see the new
    // contents through it.
    const TableData& t = r.client.GetTableData();
    EXPECT_EQ(t.get_datafield_int(t.id_cmk), -1);
    EXPECT_EQ(t.get_datafield_int(t.id_prgcurr), 0x12345);
    EXPECT_DOUBLE_EQ(t.get_datafield_real(t.id_actual, true), 12.345);
    EXPECT_EQ(t.get_datafield_int(t.id_ok), 3);
    EXPECT_FALSE(t.get_datafield_bool(t.id_result));
    EXPECT_EQ(t.get_datafield_text(t.id_prg_descr), "DESCR");
    EXPECT_EQ(t.get_datafield_text(t.id_barcode_sn), std::string(64, 'S'));
    // A flag left set would end the wait in the second tightening too early.
    r.client.SetTableDataRead();
    EXPECT_FALSE(r.client.NewTableData());

    // A refused result information leaves no text of this tightening behind.
    StartAcquisition(r);
    // The last message carries command 26 and is refused, yet the table is still reported as new.
    // Its two text fields must then be empty, not hold DESCR and the S characters of the first
    // tightening.
    r.unit.send_now(cat({end_word(), tqmax_text("9"), stats(), result_info("OTHER", "X", 26)}));
    out.clear();
    ASSERT_TRUE(r.step_until([&] { return r.client.NewTableData(); }, 10));
    EXPECT_EQ(out.text(), "TqMaxStr: 9\nZPC: result info expected, command 26 received\n");
    EXPECT_EQ(t.get_datafield_text(t.id_prg_descr), "");
    EXPECT_EQ(t.get_datafield_text(t.id_barcode_sn), "");
}

TEST(ClientAcquisition, WithoutResultInformationTheStatisticsEndIt) {
    LinkRig r;
    BringUp(r, false);
    StartAcquisition(r);
    Stats wrong;
    wrong.word = 32;
    // Five messages arrive in one block and each step takes one of them. The text with word 26 and
    // the statistics with word 32 are consumed whole without a change of state, so the good
    // message behind each is read from its first byte.
    r.unit.send_now(cat({end_word(), tqmax_text("1", 26), tqmax_text("5.0"), stats(wrong), stats()}));
    r.client.Manage();
    ASSERT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR);
    r.client.Manage();  // wrong word: dropped, nothing sent
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR);
    r.client.Manage();
    // Reads the text's acknowledgement, so the silence check at the end covers both statistics
    // messages.
    r.expect_from_client({0x19, 0x00});
    r.client.Manage();  // statistics with the wrong word: dropped
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_STATS);
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    EXPECT_TRUE(r.client.NewTableData());
    r.expect_client_silent();
}

// With ttm_onoff at 0 the end word leads straight back to idle: neither text nor statistics are
// awaited, even with result information on.
TEST(ClientAcquisition, FreeRunEndsWithItsSamples) {
    LinkRig r;
    BringUp(r, true);
    AcqStart a;
    a.ttm_onoff = 0;
    StartAcquisition(r, a);
    auto s = Feed(r, end_word());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->first, 0);
    EXPECT_EQ(s->second, 0.0) << "an end word as the first timed word is at 0 s";
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
}

TEST(ClientAcquisition, TransferAskedForDuringATighteningWaitsForIdle) {
    for (ZPC_Command_e cmd : {ZPC_CMD_DOWNLOAD_REQ, ZPC_CMD_UPLOAD_REQ}) {
        LinkRig r;
        BringUp(r, false);
        AcqStart a;
        // A free run gets back to idle on its end word alone, which keeps the wait short.
        a.ttm_onoff = 0;
        StartAcquisition(r, a);
        r.client.SetCommand(cmd);
        auto s = Feed(r, torque(500));
        ASSERT_TRUE(s.has_value()) << cmd;
        // The command stays pending and unsent while samples still come in.
        EXPECT_EQ(r.client.GetCommand(), cmd);
        r.expect_client_silent();
        Feed(r, end_word());
        EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
        // Reaching idle and sending the request take separate steps.
        r.client.Manage();
        r.expect_from_client({static_cast<std::uint8_t>(cmd), 0x00});
    }
}

// The client acknowledges the reset word with 0x1E and waits for statistics. Good ones raise the
// reset flag, and the client holds still until it is consumed; then it sends 0x19 and goes idle.
// Statistics with a wrong word raise no flag, so the next step goes idle unaided.
TEST(ClientAcquisition, ScrewResetWaitsForTheWorker) {
    struct Row {
        const char* name;
        bool during_acquisition;
        bool stats_ok;
    };
    for (const Row& row : {Row{"idle", false, true}, Row{"acquiring", true, true}, Row{"bad stats", false, false}}) {
        LinkRig r;
        BringUp(r, false);
        if (row.during_acquisition) StartAcquisition(r);
        r.unit.send_now(reset_screw_word());
        r.client.Manage();
        r.expect_from_client({0x1E, 0x00});
        EXPECT_EQ(r.state(), ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE) << row.name;
        Stats st;
        st.ok = 9;
        if (!row.stats_ok) st.word = 31;
        r.unit.send_now(stats(st));
        r.client.Manage();
        EXPECT_EQ(r.client.GetResetScrewFromUnit(), row.stats_ok) << row.name;
        r.expect_client_silent();  // the step that takes the statistics never acknowledges
        if (row.stats_ok) {
            // Long enough for a heartbeat to fall due, yet nothing may go out while the flag is
            // set.
            r.clock.advance_ms(3000);
            r.client.Manage();
            r.expect_client_silent();
            EXPECT_EQ(r.client.GetTableData().get_datafield_int(r.client.GetTableData().id_ok), 9);
            r.client.ConsumeResetScrewFromUnit();
        }
        r.client.Manage();
        r.expect_from_client({0x19, 0x00});
        EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE) << row.name;
        // Holds for the acquiring row too: the reset ends that acquisition, and the client does
        // not go back to it.
        EXPECT_EQ(r.client.GetPrevState(), ZPC_CLIENT_IDLE) << row.name;
    }
}

// Unlike a screw reset, this one waits for no statistics: the flag is up in the step that reads
// the word.
TEST(ClientAcquisition, ProgramResetReadsNothingUntilConsumedThenHeartbeats) {
    LinkRig r;
    BringUp(r, false);
    StartAcquisition(r);
    r.unit.send_now(reset_prg_word());
    r.client.Manage();
    EXPECT_EQ(r.state(), ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE);
    EXPECT_TRUE(r.client.GetResetPrgFromUnit());
    // Queued as something to read: the receive count stays 0 as long as the client leaves it in
    // the socket.
    r.unit.send_now(heartbeat_resp());
    r.clock.advance_ms(1500);
    for (int i = 0; i < 3; ++i) r.client.Manage();
    EXPECT_EQ(r.client.GetRxBuffered(), 0u) << "nothing is read while the reset is pending";
    r.expect_client_silent();
    r.client.ConsumeResetPrgFromUnit();
    r.client.Manage();
    r.expect_from_client({0x19, 0x00});
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    r.client.Manage();  // the reset took more than a second: heartbeat at once
    r.expect_from_client({0x1C, 0x00});
}

TEST(ClientAcquisition, PeakTorqueTextIsShownEscaped) {
    struct Row {
        std::string bytes;
        std::string text;
    };
    // The text ends at the first zero byte, so the second row is empty; it needs the explicit
    // length 3 and a split literal, as \012 would be a single octal escape. Control and non-ASCII
    // bytes become escapes, and a backslash is doubled. A single quote is escaped only beside a
    // double quote: a'b stays as it is, a'"b does not.
    const Row rows[] = {
        {"12.34", "12.34"},
        {std::string("\0" "12", 3), ""},
        {"ABCDEFGHIJ0123456789", "ABCDEFGHIJ0123456789"},
        {"1\t2", "1\\t2"},
        {"\r\n\x01", "\\r\\n\\x01"},
        {"\xB0", "\\xb0"},
        {"\x7F", "\\x7f"},
        {"\\", "\\\\"},
        {"a'b", "a'b"},
        {"a'\"b", "a\\'\"b"},
        {"a\"b", "a\"b"},
    };
    LinkRig r;
    BringUp(r, false);
    CaptureStdout out;
    for (const auto& row : rows) {
        StartAcquisition(r);
        r.unit.send_now(cat({end_word(), tqmax_text(row.bytes), stats()}));
        ASSERT_TRUE(r.step_until([&] { return r.client.NewTableData(); }, 10)) << row.text;
        EXPECT_EQ(r.client.GetTqMaxAsStr(), row.text) << row.text;
        (void)r.unit.read_available_now(20);
        // Each round must wait for its own table. Its acknowledgements were drained just before,
        // or the next StartAcquisition would read them in place of its own.
        r.client.SetTableDataRead();
    }
}

// Each field with its own value, so that two fields read from each other's
// bytes cannot pass.
TEST(ClientAcquisition, EveryFieldComesFromItsOwnBytes) {
    LinkRig r;
    BringUp(r, false);
    AcqStart a;
    // Except for ttm_onoff, the bytes count up from 0x01 to 0x1E across the fields, so a shifted
    // offset or a swapped byte order changes the value read.
    a.max = 0x01020304;
    a.min = 0x05060708;
    a.target = 0x090A0B0C;
    a.tol = 0x0D0E0F10;
    a.screws = 0x1112;
    a.prgcurr = 0x13141516;
    a.unit = 0x1718191A;
    a.peak_or_track = 0x1B1C;
    // Must not be 0: a free run would end without the statistics checked below.
    a.ttm_onoff = 1;
    a.trg_delay = 0x1D1E;
    StartAcquisition(r, a);
    const AcqStartData& acq = r.client.GetAcqStartData();
    const std::pair<int, std::int64_t> acq_fields[] = {
        {acq.id_max, 0x01020304},    {acq.id_min, 0x05060708},     {acq.id_target, 0x090A0B0C},
        {acq.id_tol, 0x0D0E0F10},    {acq.id_screws, 0x1112},      {acq.id_prgcurr, 0x13141516},
        {acq.id_unit, 0x1718191A},   {acq.id_peak_or_track, 0x1B1C}, {acq.id_ttm_onoff, 1},
        {acq.id_trg_delay, 0x1D1E},
    };
    // An id is also the index into field_array, which names the field in a failure text.
    for (const auto& [id, want] : acq_fields)
        EXPECT_EQ(acq.get_datafield_int(id), want) << acq.field_array[static_cast<std::size_t>(id)].description;

    Stats st;
    st.avg = 0x01020304;
    st.cm = 0x05060708;
    st.cmk = -0x090A0B0C;
    st.std_ = 0x0D0E0F10;
    st.lsl = 0x11121314;
    st.usl = 0x15161718;
    st.spread = 0x191A1B1C;
    st.min = 0x1D1E1F20;
    st.max = 0x21222324;
    st.prgcurr = 0x25262728;
    st.target = 0x292A2B2C;
    st.actual = 0x2D2E2F30;
    st.unit = 0x31323334;
    st.tol = 0x3536;
    st.screws = 0x3738;
    st.mode = 0x393A;
    st.ok = 0x3B;
    st.nok = 0x3C;
    // 0xFF is the OK value, so the field reads back as 1 and not as 0xFF.
    st.result = 0xFF;
    r.unit.send_now(cat({end_word(), tqmax_text("1"), stats(st)}));
    ASSERT_TRUE(r.step_until([&] { return r.client.NewTableData(); }, 10));
    const TableData& t = r.client.GetTableData();
    const std::pair<int, std::int64_t> stats_fields[] = {
        {t.id_avg, 0x01020304},   {t.id_cm, 0x05060708},     {t.id_cmk, -0x090A0B0C},  {t.id_std, 0x0D0E0F10},
        {t.id_lsl, 0x11121314},   {t.id_usl, 0x15161718},    {t.id_spread, 0x191A1B1C}, {t.id_min, 0x1D1E1F20},
        {t.id_max, 0x21222324},   {t.id_prgcurr, 0x25262728}, {t.id_target, 0x292A2B2C}, {t.id_actual, 0x2D2E2F30},
        {t.id_unit, 0x31323334},  {t.id_tol, 0x3536},        {t.id_screws, 0x3738},     {t.id_mode, 0x393A},
        {t.id_ok, 0x3B},          {t.id_nok, 0x3C},          {t.id_result, 1},
    };
    for (const auto& [id, want] : stats_fields)
        EXPECT_EQ(t.get_datafield_int(id), want) << t.field_array[static_cast<std::size_t>(id)].description;
}
