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
// packed when `bad_value`.
Message upload_message(bool bad_value = false) {
    std::vector<MsgItem> items;
    items.emplace_back(SettingsData{});
    for (int i = 0; i < CVARS_PRGS_NUM; ++i) {
        PrgsData p;
        if (bad_value && i == 149) p.set_datafield_value(p.id_tol, std::int64_t{-1});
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
        unitmsg::AcqStart acq;
        acq.ttm_onoff = 1;
        rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(acq), unitmsg::torque(1000)}));
        rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
        if (ask == QCode_e::DOWNLOAD_FROM_UNIT)
            rig.put(ask);
        else
            rig.w_queue.put(upload_message());
        EXPECT_TRUE(rig.quiet()) << "progress before the transfer began";

        unitmsg::Stats st;
        st.ok = 1;
        rig.unit.send_now(unitmsg::cat({unitmsg::end_word(), unitmsg::tqmax_text("1.00"), unitmsg::stats(st)}));
        rig.expect(QCode_e::TQ_MAX_AS_STR);
        rig.expect(QCode_e::APPEND_SAMPLES);
        rig.expect(QCode_e::APPEND_TABLE_DATA);
        rig.client_sends(unitmsg::cat({unitmsg::pos_resp(), unitmsg::pos_resp()}));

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
