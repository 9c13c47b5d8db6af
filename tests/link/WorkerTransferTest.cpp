// Downloads and uploads through the worker: the progress it reports and how a
// transfer ends.
#include "tests/link/WorkerTest.h"

using namespace workertest;

namespace {

std::vector<std::int64_t> progress_until(Rig& rig, QCode_e last, Message& end) {
    std::vector<std::int64_t> seen;
    for (;;) {
        Message m = rig.next();
        if (m.code != QCode_e::PROGRESS) {
            EXPECT_EQ(code_name(m.code), code_name(last));
            end = std::move(m);
            return seen;
        }
        seen.push_back(m.get<std::int64_t>(1));
    }
}

std::vector<std::int64_t> one_to(std::int64_t n) {
    std::vector<std::int64_t> v;
    for (std::int64_t i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

// Default records; program 150 (item 151) with a tolerance that cannot be
// packed when `bad_value`; every program named `descr` when given, and the
// current program 9 then.
Message upload_message(bool bad_value = false, const std::string& descr = {}) {
    std::vector<MsgItem> items;
    SettingsData settings;
    if (!descr.empty()) settings.set_datafield_value(settings.id_prgcurr, std::int64_t{9});
    items.emplace_back(std::move(settings));
    for (int i = 0; i < CVARS_PRGS_NUM; ++i) {
        PrgsData p;
        if (bad_value && i == 149) p.set_datafield_value(p.id_tol, std::int64_t{-1});
        if (!descr.empty()) p.set_datafield_value(p.id_descr, descr);
        items.emplace_back(std::move(p));
    }
    return Message(QCode_e::UPLOAD_TO_UNIT, std::move(items));
}

// The settings and all 200 programs as the unit sends them, each program named
// after its index.
Bytes whole_download() {
    Bytes all = unitmsg::settings();
    for (int i = 0; i < CVARS_PRGS_NUM; ++i) {
        unitmsg::Program p;
        p.index = static_cast<std::uint16_t>(i);
        p.descr = "P" + std::to_string(i);
        const Bytes b = unitmsg::program(p);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

// The main window asks for a download, or for an upload of default records.
void ask_for(Rig& rig, QCode_e transfer) {
    if (transfer == QCode_e::DOWNLOAD_FROM_UNIT)
        rig.put(transfer);
    else
        rig.w_queue.put(upload_message());
}

// The unit acknowledges the upload's records `from` to `to` (0 the settings,
// n program n) one by one and takes each; returns what it took.
std::vector<Bytes> unit_takes_upload(Rig& rig, int from, int to) {
    std::vector<Bytes> taken;
    for (int i = from; i <= to; ++i) {
        rig.unit.send_now(unitmsg::pos_resp());
        taken.push_back(rig.unit.read_now(i == 0 ? 29 : 86, WAIT_MS).value_or(Bytes{}));
        EXPECT_FALSE(taken.back().empty()) << "record " << i;
    }
    return taken;
}

// A torque-target tightening begins; the client is busy with it until its result.
void tightening_under_way(Rig& rig) {
    unitmsg::AcqStart acq;
    acq.ttm_onoff = 1;
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(acq), unitmsg::torque(1000)}));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
}

// The tightening's end and result; the client answers them and is idle again.
void tightening_ends(Rig& rig) {
    unitmsg::Stats st;
    st.ok = 1;
    rig.unit.send_now(unitmsg::cat({unitmsg::end_word(), unitmsg::tqmax_text("1.00"), unitmsg::stats(st)}));
    rig.expect(QCode_e::TQ_MAX_AS_STR);
    rig.expect(QCode_e::APPEND_SAMPLES);
    rig.expect(QCode_e::APPEND_TABLE_DATA);
    rig.client_sends(unitmsg::cat({unitmsg::pos_resp(), unitmsg::pos_resp()}));
}

}  // namespace

TEST(WorkerTransfer, FullDownloadReportsEveryProgramOnceInOrder) {
    Rig rig;
    // Not yet connected: the request is dropped without an answer.
    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.connect();  // the first client bytes after the intro are not a download request

    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.client_sends(unitmsg::u16(21));
    rig.unit.send_now(whole_download());

    Message end;
    EXPECT_EQ(progress_until(rig, QCode_e::DOWNLOADED_DATA_AVAILABLE, end), one_to(200));
    ASSERT_EQ(end.size(), 3u);
    const auto& prgs = end.get<std::vector<PrgsData>>(2);
    ASSERT_EQ(prgs.size(), 200u);
    EXPECT_EQ(value_to_text(prgs[7].get_datafield_value(prgs[7].id_descr)), "P7");
    EXPECT_EQ(value_to_text(prgs[199].get_datafield_value(prgs[199].id_descr)), "P199");
    EXPECT_TRUE(rig.quiet());
}

TEST(WorkerTransfer, DownloadWithProgramsMissingIsReportedAsSuchAndEndsTheRun) {
    Rig rig;
    rig.connect();
    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.client_sends(unitmsg::u16(21));
    unitmsg::Program last;
    last.index = CVARS_PRGS_NUM - 1;
    Bytes only_last = unitmsg::settings();
    const Bytes b = unitmsg::program(last);
    only_last.insert(only_last.end(), b.begin(), b.end());
    rig.unit.send_now(only_last);

    Message end;
    progress_until(rig, QCode_e::DOWNLOAD_INCOMPLETE, end);
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(end.get<std::string>(1), "127.0.0.1");
    EXPECT_EQ(end.get<std::int64_t>(2), 199);
    EXPECT_TRUE(rig.wait_run_ended());
}

TEST(WorkerTransfer, UploadEndsRefusedOrRejected) {
    enum class Unit { AcceptsAll, RefusesRequest, NotAsked };
    struct Row {
        const char* what;
        Unit unit;
        bool bad_value;
        std::vector<std::int64_t> progress;
        QCode_e end;
    };
    const Row rows[] = {
        {"unit takes all 201 records", Unit::AcceptsAll, false, one_to(201), QCode_e::UPLOAD_TO_UNIT_ENDED},
        {"unit refuses the request", Unit::RefusesRequest, false, {1}, QCode_e::UPLOAD_FORBIDDEN},
        {"a value that cannot be packed", Unit::NotAsked, true, {}, QCode_e::UPLOAD_FORBIDDEN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.put(QCode_e::UPLOAD_TO_UNIT, SettingsData{}, PrgsData{});  // not connected: dropped
        rig.connect();

        rig.w_queue.put(upload_message(row.bad_value));
        if (row.unit == Unit::AcceptsAll) {
            rig.client_sends(unitmsg::u16(22));
            rig.unit.send_now(unitmsg::pos_resp());
            ASSERT_TRUE(rig.unit.read_now(29, WAIT_MS).has_value());
            rig.unit.send_now(unitmsg::pos_resp());
            for (int i = 0; i < CVARS_PRGS_NUM; ++i) {
                auto prog = rig.unit.read_now(86, WAIT_MS);
                ASSERT_TRUE(prog.has_value()) << "program " << i;
                EXPECT_EQ((*prog)[0] | ((*prog)[1] << 8), i);
                rig.unit.send_now(unitmsg::pos_resp());
            }
        } else if (row.unit == Unit::RefusesRequest) {
            rig.client_sends(unitmsg::u16(22));
            rig.unit.send_now(unitmsg::deny());
        }
        Message end;
        EXPECT_EQ(progress_until(rig, row.end, end), row.progress);
        EXPECT_EQ(end.size(), 1u);

        // The link stays up either way: an acquisition still gets through.
        rig.unit.send_now(unitmsg::acq_start());
        rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
        if (row.unit == Unit::NotAsked) {
            // Not one byte of the rejected upload went out; the next is the acknowledgement.
            rig.client_sends(unitmsg::pos_resp());
        }
    }
}

TEST(WorkerTransfer, DisconnectDuringADownloadWaitsForItsEnd) {
    Rig rig;
    rig.connect();
    rig.put(QCode_e::DOWNLOAD_FROM_UNIT);
    rig.client_sends(unitmsg::u16(21));
    rig.put(QCode_e::DISCONNECT);
    rig.unit.send_now(whole_download());
    Message end;
    EXPECT_EQ(progress_until(rig, QCode_e::DOWNLOADED_DATA_AVAILABLE, end), one_to(200));
    rig.expect(QCode_e::DISCONNECTED);
    EXPECT_TRUE(rig.wait_run_ended());
}

TEST(WorkerTransfer, TransferAskedDuringATighteningReportsNothingUntilItStarts) {
    for (const QCode_e ask : {QCode_e::DOWNLOAD_FROM_UNIT, QCode_e::UPLOAD_TO_UNIT}) {
        SCOPED_TRACE(code_name(ask));
        Rig rig;
        rig.connect();
        tightening_under_way(rig);
        ask_for(rig, ask);
        EXPECT_TRUE(rig.quiet()) << "progress before the transfer began";

        tightening_ends(rig);

        Message end;
        if (ask == QCode_e::DOWNLOAD_FROM_UNIT) {
            rig.client_sends(unitmsg::u16(21));
            rig.unit.send_now(whole_download());
            EXPECT_EQ(progress_until(rig, QCode_e::DOWNLOADED_DATA_AVAILABLE, end), one_to(200));
        } else {
            rig.client_sends(unitmsg::u16(22));
            rig.unit.send_now(unitmsg::deny());
            EXPECT_EQ(progress_until(rig, QCode_e::UPLOAD_FORBIDDEN, end), one_to(1));
        }
    }
}

// A run's end that tells of `ask` asked for and never begun.
void expect_never_begun(const Message& end, QCode_e ask) {
    ASSERT_EQ(end.size(), 4u);
    EXPECT_EQ(end.get_int(1), ask);
    EXPECT_EQ(end.get_int(2), 0) << "nothing of this transfer moved";
    EXPECT_EQ(end.get_int(3), 0) << "its request never reached the unit";
}

TEST(WorkerTransfer, ARunEndingBeforeAnAskedTransferBeganTellsThatNothingMoved) {
    for (const QCode_e ask : {QCode_e::DOWNLOAD_FROM_UNIT, QCode_e::UPLOAD_TO_UNIT}) {
        SCOPED_TRACE(code_name(ask));
        Rig rig;
        rig.connect();
        // A whole transfer of the same kind first: the client's counts are the
        // last transfer's until the next one begins.
        Message end;
        ask_for(rig, ask);
        if (ask == QCode_e::DOWNLOAD_FROM_UNIT) {
            rig.client_sends(unitmsg::u16(21));
            rig.unit.send_now(whole_download());
            progress_until(rig, QCode_e::DOWNLOADED_DATA_AVAILABLE, end);
            ASSERT_TRUE(rig.unit.read_now(2 * (1 + CVARS_PRGS_NUM), WAIT_MS).has_value());
        } else {
            rig.client_sends(unitmsg::u16(22));
            unit_takes_upload(rig, 0, CVARS_PRGS_NUM);
            rig.unit.send_now(unitmsg::pos_resp());
            progress_until(rig, QCode_e::UPLOAD_TO_UNIT_ENDED, end);
        }

        // The transfer asked for during a tightening waits for it; its result
        // never comes and the watchdog ends the run.
        tightening_under_way(rig);
        ask_for(rig, ask);
        ASSERT_TRUE(rig.commands_taken());
        rig.clock.advance_ms(60000);
        end = rig.expect(QCode_e::DISCONNECTED);
        ASSERT_NO_FATAL_FAILURE(expect_never_begun(end, ask));
        EXPECT_TRUE(rig.wait_run_ended());
    }
}

// A transfer and then a disconnect, asked for together while the unit is busy
// with a tightening: the disconnect comes first once the unit is idle, so the
// run ends with the transfer asked for and never begun.
TEST(WorkerTransfer, ATransferAskedWithADisconnectIsToldAsNeverBegun) {
    for (const QCode_e ask : {QCode_e::DOWNLOAD_FROM_UNIT, QCode_e::UPLOAD_TO_UNIT}) {
        SCOPED_TRACE(code_name(ask));
        Rig rig;
        rig.connect();
        tightening_under_way(rig);
        ask_for(rig, ask);
        rig.put(QCode_e::DISCONNECT);
        ASSERT_TRUE(rig.commands_taken());

        tightening_ends(rig);

        ASSERT_NO_FATAL_FAILURE(expect_never_begun(rig.expect(QCode_e::DISCONNECTED), ask));
        EXPECT_TRUE(rig.unit.peer_closed_now(WAIT_MS));
        EXPECT_EQ(FakeUnit::hex(rig.unit.read_available_now(50)), "") << "nothing after the answers to the result";
        EXPECT_TRUE(rig.wait_run_ended());
    }
}

TEST(WorkerTransfer, ASecondTransferWhileOneRunsIsRefusedAndChangesNothing) {
    constexpr int BEFORE = 66;  // programs moved before the second request
    const Bytes download = whole_download();
    const std::size_t head = 32 + BEFORE * 89;
    for (const QCode_e running : {QCode_e::DOWNLOAD_FROM_UNIT, QCode_e::UPLOAD_TO_UNIT}) {
        for (const QCode_e second : {QCode_e::DOWNLOAD_FROM_UNIT, QCode_e::UPLOAD_TO_UNIT}) {
            SCOPED_TRACE(code_name(running) + " running, " + code_name(second) + " asked for");
            Rig rig;
            rig.connect();
            testing::internal::CaptureStdout();
            const bool downloading = running == QCode_e::DOWNLOAD_FROM_UNIT;
            ask_for(rig, running);
            if (downloading) {
                rig.client_sends(unitmsg::u16(21));
                rig.unit.send_now(Bytes(download.begin(), download.begin() + static_cast<std::ptrdiff_t>(head)));
                ASSERT_TRUE(rig.unit.read_now(2 * (1 + BEFORE), WAIT_MS).has_value());
            } else {
                rig.client_sends(unitmsg::u16(22));
                unit_takes_upload(rig, 0, BEFORE);
            }
            if (second == QCode_e::DOWNLOAD_FROM_UNIT)
                rig.put(second);
            else
                rig.w_queue.put(upload_message(false, "SECOND"));
            ASSERT_TRUE(rig.commands_taken());

            Message end;
            if (downloading) {
                rig.unit.send_now(Bytes(download.begin() + static_cast<std::ptrdiff_t>(head), download.end()));
                progress_until(rig, QCode_e::DOWNLOADED_DATA_AVAILABLE, end);
                ASSERT_TRUE(rig.unit.read_now(2 * (CVARS_PRGS_NUM - BEFORE), WAIT_MS).has_value());
                const SettingsData& s = end.get<SettingsData>(1);
                EXPECT_EQ(s.get_datafield_int(s.id_prgcurr), unitmsg::Settings{}.prgcurr) << "the unit's settings";
                const auto& prgs = end.get<std::vector<PrgsData>>(2);
                for (int i = 0; i < CVARS_PRGS_NUM; ++i)
                    ASSERT_EQ(prgs[static_cast<std::size_t>(i)].get_datafield_text(prgs[0].id_descr),
                              "P" + std::to_string(i));
            } else {
                for (const Bytes& program : unit_takes_upload(rig, BEFORE + 1, CVARS_PRGS_NUM))
                    ASSERT_EQ(std::string(program.begin(), program.end()).find("SECOND"), std::string::npos);
                rig.unit.send_now(unitmsg::pos_resp());
                progress_until(rig, QCode_e::UPLOAD_TO_UNIT_ENDED, end);
            }
            EXPECT_TRUE(rig.quiet()) << "one outcome";
            EXPECT_EQ(FakeUnit::hex(rig.unit.read_available_now(100)), "") << "the refused transfer sent nothing";
            EXPECT_NE(testing::internal::GetCapturedStdout().find("Worker: " + code_name(second) + " refused, " +
                                                                  (downloading ? "a download" : "an upload") +
                                                                  " is under way"),
                      std::string::npos);
        }
    }
}

TEST(WorkerTransfer, AnUploadCutShortCountsOnlyItsOwnPrograms) {
    enum class Cut { Close, Silence };
    const struct Row {
        const char* what;
        int acknowledged;  // programs of the second upload the unit took
        Cut cut;
    } rows[] = {
        {"link closed before the first program's answer", 0, Cut::Close},
        {"link closed after program 120", 120, Cut::Close},
        {"unit silent after program 57", 57, Cut::Silence},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.connect();
        // A whole upload first: its 200 acknowledged programs are its own.
        Message end;
        ask_for(rig, QCode_e::UPLOAD_TO_UNIT);
        rig.client_sends(unitmsg::u16(22));
        unit_takes_upload(rig, 0, CVARS_PRGS_NUM);
        rig.unit.send_now(unitmsg::pos_resp());
        progress_until(rig, QCode_e::UPLOAD_TO_UNIT_ENDED, end);

        ask_for(rig, QCode_e::UPLOAD_TO_UNIT);
        rig.client_sends(unitmsg::u16(22));
        // The last record taken is the next program, left without an answer.
        unit_takes_upload(rig, 0, row.acknowledged + 1);
        if (row.cut == Cut::Close) rig.unit.close_now();
        for (int look = 0; look < WAIT_MS / 10; ++look) {
            // However late the client began its wait, each look is past it.
            if (row.cut == Cut::Silence) rig.clock.advance_ms(CVARS_RESPONSE_TIMEOUT_MS + 1);
            std::optional<Message> m = rig.g_queue.get(std::chrono::milliseconds(10));
            if (m && m->code != QCode_e::PROGRESS) {
                end = std::move(*m);
                break;
            }
        }
        EXPECT_EQ(code_name(end.code), code_name(QCode_e::CONNECTION_FAILED));
        ASSERT_EQ(end.size(), 5u);
        EXPECT_EQ(end.get_int(2), QCode_e::UPLOAD_TO_UNIT);
        EXPECT_EQ(end.get_int(3), row.acknowledged) << "this upload's programs, not the whole one's before it";
        EXPECT_EQ(end.get_int(4), 1) << "its request reached the unit";
        EXPECT_TRUE(rig.wait_run_ended());
    }
}
