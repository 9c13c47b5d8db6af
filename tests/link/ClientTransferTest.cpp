/*
 * Runs whole transfers of the settings and the 200 programs in both directions, with the refusals
 * and failures that can stop them. In a download the unit sends and the client acknowledges each
 * message it accepts; in an upload the client sends one message and waits for the unit's answer
 * before the next. Some tests queue the unit's part with expect and send before start(), others
 * play it by hand with send_now and read_now between calls of Manage(). Records for an upload are
 * given to the client before the command, or are those an earlier download left there.
 */
#include <cmath>
#include <optional>

#include "tests/link/LinkTestSupport.h"

using namespace unitmsg;

namespace {

// Fields follow from the index, so a record stored in the wrong place shows up: program 57 has
// target 580000, tolerance 7 and the text "PRG 57".
Program NumberedProgram(int i) {
    Program p;
    p.index = static_cast<std::uint16_t>(i);
    p.tqtarg = 10000u * static_cast<std::uint32_t>(i + 1);
    p.tol = static_cast<std::uint16_t>(i % 50);
    p.descr = "PRG " + std::to_string(i);
    return p;
}

}  // namespace

TEST(ClientDownload, SettingsAndAllProgramsEachAcknowledged) {
    LinkRig r;
    r.bring_up();
    Settings st;
    st.unit = 3;
    st.passcode = 4321;
    st.tqmode = true;
    st.passcode_on = false;
    st.prgcurr = 200;
    st.dockenable = true;
    Bytes stream = settings(st);
    // Any order will do, as long as all 200 arrive and 199 comes last.
    for (int i = 198; i >= 0; --i) {
        Bytes p = program(NumberedProgram(i));
        stream.insert(stream.end(), p.begin(), p.end());
    }
    Program last = NumberedProgram(199);
    // The text must end at its first zero byte, so "junk" may not appear in the record. The zero
    // is added as a counted string because a plain literal would stop there, and "C" stands apart
    // because \xB0C would be read as one escape.
    last.descr = std::string("\xB0") + "C" + std::string(1, '\0') + "junk";
    last.clear_after_on = true;
    last.auto_trigger = false;
    Bytes p199 = program(last);
    // Offset 87 is the automatic trigger flag: two bytes of command word, then the last of the 86
    // bytes of index and fields. With 1 in it the flag must read as false, as checked below.
    p199[87] = 0x01;  // only 0xFF is true
    stream.insert(stream.end(), p199.begin(), p199.end());

    r.unit.expect({0x15, 0x00});
    r.unit.send(stream);
    r.unit.start();
    r.client.SetCommand(ZPC_CMD_DOWNLOAD_REQ);
    ASSERT_TRUE(r.step_until([&] { return r.client.NewDataToRead(); }, 400));
    ASSERT_TRUE(r.unit.wait_done());
    ASSERT_TRUE(r.unit.failures().empty()) << r.unit.failures()[0];
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    // During a download this is the index of the program last received, not a count, so it ends at
    // 199, whereas an upload ends at 200.
    EXPECT_EQ(r.client.GetPrgIdx(), 199);
    // One two-byte acknowledgement for the settings and one for each of the 200 programs.
    auto acks = r.unit.read_now(2 * 201);
    ASSERT_TRUE(acks.has_value());
    for (std::size_t i = 0; i < acks->size(); i += 2) EXPECT_EQ((*acks)[i], 0x19) << i;

    const SettingsData& s = r.client.GetSettingsData();
    EXPECT_EQ(s.get_datafield_int(s.id_unit), 3);
    EXPECT_EQ(s.get_datafield_int(s.id_passcode), 4321);
    EXPECT_TRUE(s.get_datafield_bool(s.id_tqmode));
    EXPECT_EQ(s.get_datafield_int(s.id_prgcurr), 200);
    EXPECT_TRUE(s.get_datafield_bool(s.id_dockenable_on));
    const auto& prgs = r.client.GetProgData();
    for (int i : {0, 57, 198}) {
        const PrgsData& p = prgs[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.get_datafield_int(p.id_tqtarg), 10000 * (i + 1)) << i;
        EXPECT_EQ(p.get_datafield_int(p.id_tol), i % 50) << i;
        EXPECT_EQ(p.get_datafield_text(p.id_descr), "PRG " + std::to_string(i)) << i;
    }
    const PrgsData& p = prgs[199];
    EXPECT_EQ(p.get_datafield_text(p.id_descr), "\xB0" "C");
    EXPECT_TRUE(p.get_datafield_bool(p.id_clear_after_s_on));
    EXPECT_FALSE(p.get_datafield_bool(p.id_auto_trigger));

    // The flag stays up until the reader takes it down.
    r.client.SetNewDataRead();
    EXPECT_FALSE(r.client.NewDataToRead());
}

TEST(ClientDownload, RefusedMessagesAreDroppedUnacknowledged) {
    LinkRig r;
    r.bring_up();
    r.command(ZPC_CMD_DOWNLOAD_REQ);
    Settings bad_st;
    bad_st.word = 25;
    // Sent together, so the client must drop exactly one whole message and find the start of the
    // good one right behind it.
    r.unit.send_now(cat({settings(bad_st), settings()}));
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_DOWNLOAD_DATA_PROG, 10));
    r.expect_from_client({0x19, 0x00});  // one acknowledgement only

    CaptureStdout out;
    Program wrong_word = NumberedProgram(5);
    wrong_word.word = 25;
    Program out_of_range = NumberedProgram(0);
    out_of_range.index = 200;
    // Only the first of the three is acceptable. The wrong command word is dropped without a
    // printed line, the bad index with one, and neither is acknowledged.
    r.unit.send_now(cat({program(NumberedProgram(3)), program(wrong_word), program(out_of_range)}));
    // Five steps for three messages leave some to spare, so the silence checked afterwards is not
    // just a message still unread.
    for (int i = 0; i < 5; ++i) r.client.Manage();
    r.expect_from_client({0x19, 0x00});
    r.expect_client_silent();
    EXPECT_EQ(r.client.GetPrgIdx(), 3) << "an index out of range never reaches the progress";
    EXPECT_EQ(out.text(), "ZPC: program index 200 out of range\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_DOWNLOAD_DATA_PROG);
}

// Index 199 closes the download whatever came before it. Only 0 and 199 have arrived, so 200 - 2 =
// 198 are missing, and the client fails the link instead of offering a partial set as new data.
TEST(ClientDownload, LastProgramWithOthersMissingIsAFailure) {
    LinkRig r;
    r.bring_up();
    r.command(ZPC_CMD_DOWNLOAD_REQ);
    CaptureStdout out;
    r.unit.send_now(cat({settings(), program(NumberedProgram(0)), program(NumberedProgram(199))}));
    ASSERT_TRUE(r.step_until([&] { return r.client.GetConnectionError(); }, 20));
    EXPECT_FALSE(r.client.NewDataToRead());
    EXPECT_EQ(out.text(), "ZPC: download incomplete, 198 programs missing\n");
    EXPECT_EQ(r.state(), ZPC_CLIENT_CONNECTION);
}

TEST(ClientUpload, DefaultProgramGoldenBytesAndWholeUpload) {
    LinkRig r;
    r.bring_up();
    // The default program, as index 0.
    const Bytes golden = cat({{0x00, 0x00}, {0x40, 0x0D, 0x03, 0x00}, {0, 0, 0, 0}, {0x20, 0xA1, 0x07, 0x00},
                              {0x0A, 0x00}, {0x00, 0x00}, {0x0A, 0x00}, {0xE8, 0x03}, {0x00, 0x00},
                              {0xF0, 0x49, 0x02, 0x00}, {0xE8, 0x03}, {0x00, 0x00}, {0x00}, {0x00}, {0x00},
                              Bytes(31, 0), Bytes(17, 0), {0x01}, {0x00}, {0xFF}});
    // Two bytes of index, 33 of numbers and flags, 31 of description, 17 of barcode and 3 single
    // bytes make 86. The offsets used further down rest on this layout.
    ASSERT_EQ(golden.size(), 86u);

    SettingsData st;
    st.set_datafield_value(st.id_unit, std::int64_t{2});
    st.set_datafield_value(st.id_passcode, std::int64_t{0x01020304});
    st.set_datafield_value(st.id_passcode_on, true);
    // Given as the integer 1 on purpose: a flag must still go out as 0xFF, the last byte of the
    // settings expected below.
    st.set_datafield_value(st.id_dockenable_on, std::int64_t{1});
    // Five 32-bit values, three flags, one 32-bit value and two flags: 20 + 3 + 4 + 2 = 29 bytes,
    // low byte first.
    const Bytes settings_golden = cat({u32(2), u32(0), u32(0), u32(0), u32(0x01020304), {0x00, 0x00, 0xFF},
                                       u32(1), {0x00, 0xFF}});
    std::vector<PrgsData> prgs(200);
    PrgsData& p1 = prgs[1];
    p1.set_datafield_value(p1.id_tqtarg, 0.57, true);      // just below 5700 in binary: rounds up
    p1.set_datafield_value(p1.id_trigger_delay, 12.7);      // rounded to 13
    p1.set_datafield_value(p1.id_descr, std::string("AB"));
    // Both sets are handed over before the command is given, since the upload is built from them.
    r.client.SendSettingsData(st);
    r.client.SendProgData(prgs);

    // Each expect is followed by an answer, and the client may not send its next message without
    // one. Program 0 is compared byte for byte here; program 1 is let through as any 86 bytes and
    // examined afterwards in what was received.
    r.unit.expect({0x16, 0x00}).send(pos_resp()).expect(settings_golden).send(pos_resp());
    r.unit.expect(golden).send(pos_resp()).expect_any(86).send(pos_resp());
    for (int i = 2; i < 200; ++i) r.unit.expect_any(86).send(pos_resp());
    r.unit.start();
    r.client.SetCommand(ZPC_CMD_UPLOAD_REQ);
    ASSERT_TRUE(r.step_until([&] { return r.client.GetUploadEnded(); }, 2000));
    ASSERT_TRUE(r.unit.wait_done());
    EXPECT_TRUE(r.unit.failures().empty()) << r.unit.failures()[0];
    EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE);
    // One past the last index: all 200 programs have been sent.
    EXPECT_EQ(r.client.GetPrgIdx(), 200);
    const Bytes all = r.unit.received();
    EXPECT_EQ(all.size(), 2u + 2 * 2 + 29 + 200 * 86);  // bring-up words + upload
    // Program 1 starts at 121: 4 bytes from bringing up the link, 2 of upload request, 29 of
    // settings and 86 of program 0.
    const std::size_t p1_at = 4 + 2 + 29 + 86;
    // 01 00 is the index and 44 16 00 00 is 0x1644, that is 5700, or 0.57 times 10000. Cutting off
    // the fraction instead of rounding would give 43 16.
    EXPECT_EQ(FakeUnit::hex(Bytes(all.begin() + p1_at, all.begin() + p1_at + 6)), "01 00 44 16 00 00");
    EXPECT_EQ(all[p1_at + 28], 13);
    EXPECT_EQ(all[p1_at + 35], 'A');
    // The byte after "AB" must be zero, so that the text ends there.
    EXPECT_EQ(all[p1_at + 37], 0);
    r.client.ResetUploadEnded();
    EXPECT_FALSE(r.client.GetUploadEnded());
}

TEST(ClientUpload, RefusalAndStrayAnswers) {
    LinkRig r;
    r.bring_up();
    r.command(ZPC_CMD_UPLOAD_REQ);
    r.unit.send_now(cat({heartbeat_resp(), pos_resp()}));  // 1D 00 is taken and ignored
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_UPLOAD_DATA_SETTINGS, 10));
    r.client.Manage();
    ASSERT_TRUE(r.unit.read_now(29).has_value());
    r.unit.send_now(pos_resp());
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_UPLOAD_DATA_PROG, 10));
    r.client.Manage();
    ASSERT_TRUE(r.unit.read_now(86).has_value());
    r.unit.send_now(deny());
    ASSERT_TRUE(r.step_until_state(ZPC_CLIENT_IDLE, 10));
    EXPECT_TRUE(r.client.GetUploadForbidden());
    // Counted from one: the program refused is index 0.
    EXPECT_EQ(r.client.GetIdxUploadProg(), 1);
    // A refusal and a completed upload are told apart by separate flags, and each stays set until
    // the caller clears it.
    EXPECT_FALSE(r.client.GetUploadEnded());
    r.client.ConsumeUploadForbidden();
    EXPECT_FALSE(r.client.GetUploadForbidden());
}

TEST(ClientUpload, ValuesTheUnitCannotTakeStopItBeforeAnyByte) {
    struct Row {
        const char* name;
        // Puts one unacceptable value in an otherwise default record. 1 << 32 is one more than an
        // unsigned 32-bit field holds, and 1.0 / 0.0 gives infinity.
        std::function<void(PrgsData&)> spoil;
    };
    const Row rows[] = {
        {"scaled target a negative real", [](PrgsData& p) { p.set_datafield_value(p.id_tqtarg, -0.4); }},
        {"negative screws", [](PrgsData& p) { p.set_datafield_value(p.id_screws, std::int64_t{-1}); }},
        {"target too large", [](PrgsData& p) { p.set_datafield_value(p.id_tqtarg, std::int64_t{1} << 32); }},
        {"dock as text", [](PrgsData& p) { p.set_datafield_value(p.id_dock, std::string("1")); }},
        {"mode not finite", [](PrgsData& p) { p.set_datafield_value(p.id_mode, 1.0 / 0.0); }},
    };
    for (const auto& row : rows) {
        LinkRig r;
        r.bring_up();
        std::vector<PrgsData> prgs(200);
        // Placed well into the set: a client that checked each program only when its turn came
        // would already have sent the request, the settings and 150 programs. Here the first step
        // must refuse, with nothing sent. The message counts from one, so index 150 is program
        // 151.
        row.spoil(prgs[150]);
        r.client.SendProgData(prgs);
        CaptureStdout out;
        r.client.SetCommand(ZPC_CMD_UPLOAD_REQ);
        r.client.Manage();
        EXPECT_TRUE(r.client.GetUploadForbidden()) << row.name;
        EXPECT_EQ(r.state(), ZPC_CLIENT_IDLE) << row.name;
        EXPECT_EQ(out.count("ZPC: upload not started, program 151: "), 1) << row.name << ": " << out.text();
        r.expect_client_silent();
    }
}

// A real in an integer field follows one rule in the file and on the wire:
// rounded to the nearest integer once it is finite, not negative and fits;
// refused otherwise. Both paths take or refuse the same record alike.
TEST(ClientUpload, RealsInIntegerFieldsFollowTheFileRule) {
    struct Row {
        double tol;
        // The value expected in the file and on the wire; empty when both must refuse.
        std::optional<std::uint16_t> sent;
    };
    // The sign is judged before rounding and the range after it. So -0.4 is refused though it
    // would round to 0, while -0.0 passes as 0; 65535.4 rounds to 65535 and fits, but 65535.5
    // becomes 65536 and does not. A half goes up, 12.5 to 13.
    const Row rows[] = {{10.6, 11}, {12.5, 13}, {-0.0, 0}, {65535.4, 65535},
                        {-0.4, std::nullopt}, {65535.5, std::nullopt}, {std::nan(""), std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tol);
        std::vector<PrgsData> prgs(200);
        prgs[0].set_datafield_value(prgs[0].id_tol, row.tol);
        Bytes file;
        bool file_ok = true;
        try {
            prgs[0].append_values_to_bytearray(file);
        } catch (const PackError&) {
            file_ok = false;
        }
        EXPECT_EQ(file_ok, row.sent.has_value());
        if (file_ok) {
            // The tolerance is at offset 43 in the file record but at 14 in the message, low byte
            // first in both.
            EXPECT_EQ(file[43] | file[44] << 8, *row.sent);
        }

        LinkRig r;
        r.bring_up();
        r.client.SendProgData(prgs);
        CaptureStdout out;
        r.client.SetCommand(ZPC_CMD_UPLOAD_REQ);
        r.client.Manage();
        EXPECT_EQ(r.client.GetUploadForbidden(), !row.sent.has_value());
        // A refused value never reaches the wire, so there is nothing more to compare.
        if (!row.sent) continue;
        r.expect_from_client({0x16, 0x00});
        r.unit.send_now(pos_resp());
        // The condition itself takes the settings off the socket, with a short wait at each try,
        // so steps of the client and reads by the unit alternate until all 29 bytes are there.
        ASSERT_TRUE(r.step_until([&] { return r.unit.read_now(29, 100).has_value(); }, 20));
        r.unit.send_now(pos_resp());
        // Declared outside the condition so that the bytes read in it can still be examined
        // afterwards.
        std::optional<Bytes> prog;
        ASSERT_TRUE(r.step_until([&] { return (prog = r.unit.read_now(86, 100)).has_value(); }, 20));
        // Offset 14 follows two bytes of index and three 32-bit torque values.
        EXPECT_EQ((*prog)[14] | (*prog)[15] << 8, *row.sent);
    }
}

// Every field with its own value: what is uploaded must be the downloaded
// message's bytes again (the index and fields, without the command word and
// the trailing byte), and the records must hold each value in its own field,
// which a pair of swapped fields in both parser and builder would not.
TEST(ClientUpload, DownloadedBytesGoBackUnchanged) {
    LinkRig r;
    r.bring_up();
    Settings st;
    st.unit = 0x01020304;
    st.language = 0x05060708;
    st.resettype = 0x090A0B0C;
    st.barcode_mode = 0x0D0E0F10;
    st.passcode = 0x11121314;
    st.tqmode = true;
    st.showstats = false;
    st.passcode_on = true;
    st.prgcurr = 0x15161718;
    st.blockonusb = true;
    st.dockenable = false;
    // Builds the same message each time for a given index, so it serves first as the download and
    // later as the upload expected. The multi-byte fields start from bases whose bytes all differ,
    // which shows up a wrong byte order or a shifted field, and adding the index tells the
    // programs apart. The flags follow different divisors so that they do not change together.
    auto program_bytes = [](int i) {
        const auto n = static_cast<std::uint32_t>(i);
        Program p;
        p.index = static_cast<std::uint16_t>(i);
        p.tqtarg = 0x01020304 + n;
        p.tqmin = 0x05060708 + n;
        p.tqmax = 0x090A0B0C + n;
        p.tol = static_cast<std::uint16_t>(0x0D0E + n);
        p.mode = static_cast<std::uint16_t>(0x0F10 + n);
        p.screws = static_cast<std::uint16_t>(0x1112 + n);
        p.clear_after = static_cast<std::uint16_t>(0x1314 + n);
        p.lowpass_freq = static_cast<std::uint16_t>(0x1516 + n);
        p.trigger_lvl = 0x1718191A + n;
        p.trigger_delay = static_cast<std::uint16_t>(0x1B1C + n);
        p.trigger_speed = static_cast<std::uint16_t>(0x1D1E + n);
        p.trigger_mode = static_cast<std::uint8_t>(0x1F + i % 7);
        p.clear_after_on = i % 2 == 0;
        p.lowpass_on = i % 3 == 0;
        p.descr = "DESCR\xB0" + std::to_string(i) + std::string(31, 'x');  // fills all 31 bytes
        p.barcode = "BC" + std::to_string(i);
        p.dock = static_cast<std::uint8_t>(0x20 + i % 5);
        p.substitute_units = static_cast<std::uint8_t>(0x21 + i % 3);
        p.auto_trigger = i % 5 != 0;
        return program(p);
    };
    Bytes stream = settings(st);
    for (int i = 0; i < 200; ++i) {
        Bytes p = program_bytes(i);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    r.command(ZPC_CMD_DOWNLOAD_REQ);
    r.unit.send_now(stream);
    ASSERT_TRUE(r.step_until([&] { return r.client.NewDataToRead(); }, 400));
    // This also clears the 201 acknowledgements from the socket; left there, they would meet the
    // script below in place of the upload request.
    ASSERT_TRUE(r.unit.read_now(2 * 201).has_value());

    const SettingsData& s = r.client.GetSettingsData();
    // Flags are read through the integer getter too, as 1 or 0, so that one table can cover every
    // settings field.
    const std::pair<int, std::int64_t> settings_fields[] = {
        {s.id_unit, 0x01020304},     {s.id_language, 0x05060708}, {s.id_resettype, 0x090A0B0C},
        {s.id_barcode_mode, 0x0D0E0F10}, {s.id_passcode, 0x11121314}, {s.id_tqmode, 1},
        {s.id_showstats, 0},         {s.id_passcode_on, 1},       {s.id_prgcurr, 0x15161718},
        {s.id_blockonusbmissing, 1}, {s.id_dockenable_on, 0},
    };
    for (const auto& [id, want] : settings_fields)
        EXPECT_EQ(s.get_datafield_int(id), want) << s.field_array[static_cast<std::size_t>(id)].description;
    // Index 6 is added to each base: the target is 0x01020304 + 6 = 0x0102030A, the trigger mode
    // 0x1F + 6 = 0x25 and the dock 0x20 + 6 % 5 = 0x21. 6 divides by 2 and by 3 but not by 5, so
    // all three computed flags are true.
    const PrgsData& p = r.client.GetProgData()[6];
    const std::pair<int, std::int64_t> program_fields[] = {
        {p.id_tqtarg, 0x0102030A},    {p.id_tqmin, 0x0506070E},        {p.id_tqmax, 0x090A0B12},
        {p.id_tol, 0x0D14},           {p.id_mode, 0x0F16},             {p.id_screws, 0x1118},
        {p.id_clear_after_s, 0x131A}, {p.id_lowpass_freq, 0x151C},     {p.id_trigger_lvl, 0x17181920},
        {p.id_trigger_delay, 0x1B22}, {p.id_trigger_speed, 0x1D24},    {p.id_trigger_mode, 0x25},
        {p.id_clear_after_s_on, 1},   {p.id_lowpass_on, 1},            {p.id_dock, 0x21},
        {p.id_substitute_units, 0x21}, {p.id_auto_trigger, 1},
    };
    for (const auto& [id, want] : program_fields)
        EXPECT_EQ(p.get_datafield_int(id), want) << p.field_array[static_cast<std::size_t>(id)].description;
    EXPECT_EQ(p.get_datafield_text(p.id_barcode), "BC6");

    // No records are handed over from here on: the upload must draw on what the download left in
    // the client.
    r.client.SetNewDataRead();
    const Bytes st_bytes = settings(st);
    r.unit.expect({0x16, 0x00}).send(pos_resp());
    // Bytes 2 to 30 are the 29 bytes of fields, without the command word in front and whatever
    // follows them.
    r.unit.expect(Bytes(st_bytes.begin() + 2, st_bytes.begin() + 31)).send(pos_resp());
    for (int i = 0; i < 200; ++i) {
        const Bytes b = program_bytes(i);
        // Bytes 2 to 87 are the 86 bytes of index and fields; the command word and the trailing
        // byte exist only in the download.
        r.unit.expect(Bytes(b.begin() + 2, b.begin() + 88)).send(pos_resp());
    }
    r.unit.start();
    r.client.SetCommand(ZPC_CMD_UPLOAD_REQ);
    // A wrong byte stops the script at once: no need to wait out the steps.
    r.step_until([&] { return r.client.GetUploadEnded() || !r.unit.failures().empty(); }, 2000);
    // The script must have finished before its failures are read, and both checks come before the
    // upload flag so that a wrong byte is reported as such.
    ASSERT_TRUE(r.unit.wait_done());
    ASSERT_TRUE(r.unit.failures().empty()) << r.unit.failures()[0];
    EXPECT_TRUE(r.client.GetUploadEnded());
}
