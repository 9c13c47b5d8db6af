// Tightenings through the worker: acquisition start, numbered and batched
// samples, peak text, result, the ids that tie them together, the unit's
// resets and the result watchdog.
#include "tests/link/WorkerTest.h"

using namespace workertest;

namespace {

Bytes torque_words(const std::vector<std::int32_t>& raw) {
    Bytes out;
    for (std::int32_t t : raw) {
        const Bytes w = unitmsg::torque(t);
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

std::vector<std::int32_t> ramp(int n) {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(i * 1000);
    return v;
}

std::vector<std::int64_t> range(std::int64_t a, std::int64_t b) {
    std::vector<std::int64_t> v;
    for (std::int64_t i = a; i <= b; ++i) v.push_back(i);
    return v;
}

unitmsg::AcqStart torque_target(std::uint16_t prog_mode) {
    unitmsg::AcqStart a;
    a.peak_or_track = prog_mode;
    a.ttm_onoff = 1;
    return a;
}

unitmsg::AcqStart free_run() {
    unitmsg::AcqStart a;
    a.ttm_onoff = 0;
    return a;
}

unitmsg::Stats result(std::uint8_t ok, std::uint8_t nok) {
    unitmsg::Stats s;
    s.ok = ok;
    s.nok = nok;
    return s;
}

// Plays one complete torque-target tightening of three samples; returns the
// measure id of its acquisition start and its APPEND_TABLE_DATA.
std::pair<std::int64_t, Message> tightening(Rig& rig, std::uint8_t ok, std::uint8_t nok) {
    rig.unit.send_now(
        unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words({1000, 2000, 3000}), unitmsg::end_word(),
                      unitmsg::tqmax_text("3.00"), unitmsg::stats(result(ok, nok))}));
    const std::int64_t id = rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7);
    rig.expect(QCode_e::TQ_MAX_AS_STR);
    rig.expect(QCode_e::APPEND_SAMPLES);
    Message table = rig.expect(QCode_e::APPEND_TABLE_DATA);
    rig.client_sends(unitmsg::cat({unitmsg::pos_resp(), unitmsg::pos_resp()}));
    return {id, std::move(table)};
}

std::int64_t group_of(const Message& table) {
    return static_cast<std::int64_t>(table.get<std::vector<double>>(3).at(6));
}

}  // namespace

TEST(WorkerAcq, TorqueTargetTighteningBatchesAndOrder) {
    struct Row {
        const char* what;
        std::uint16_t prog_mode;  // 0 peak, 1 track, 2 first peak
        std::vector<std::int32_t> raw;
        std::vector<std::vector<std::int64_t>> before_text;  // sample numbers per batch
        std::vector<std::int64_t> after_text;                // empty: no batch before the result
        bool closing_sample;
    };
    const Row rows[] = {
        {"track, 25 samples", 1, ramp(25), {range(1, 10), range(11, 20)}, range(21, 26), true},
        {"peak, 25 samples", 0, ramp(25), {range(1, 10), range(11, 20)}, range(21, 25), false},
        {"first peak, 25 samples", 2, ramp(25), {range(1, 10), range(11, 20)}, range(21, 25), false},
        {"track, exactly 20 samples", 1, ramp(20), {range(1, 10), range(11, 20)}, {}, false},
        {"the end word alone is sample 1, torque 0", 0, {}, {}, range(1, 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.connect();
        unitmsg::AcqStart acq = torque_target(row.prog_mode);
        acq.min = 10000;
        acq.max = 900000;
        acq.target = 500000;
        acq.tol = 7;
        acq.screws = 3;
        acq.prgcurr = 12;
        acq.unit = 1;
        rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(acq), torque_words(row.raw), unitmsg::end_word()}));

        Message start = rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
        ASSERT_EQ(start.size(), 11u);
        const std::vector<std::int64_t> items = {10000, 900000, 500000, 7, 3, 12, 0, 1, row.prog_mode, 1};
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(start.get<std::int64_t>(i + 1), items[i]) << i + 1;

        for (const auto& batch : row.before_text) {
            Message m = rig.expect(QCode_e::APPEND_SAMPLES);
            EXPECT_EQ(m.get<std::int64_t>(1), 0);
            EXPECT_EQ(numbers(m.get<std::vector<Sample>>(2)), batch);
        }
        rig.unit.send_now(unitmsg::tqmax_text("25.00"));
        EXPECT_EQ(rig.expect(QCode_e::TQ_MAX_AS_STR).get<std::string>(1), "25.00");

        unitmsg::Stats st = result(1, 0);
        st.cm = 15000;
        st.avg = 200000;
        st.actual = 25000;
        st.prgcurr = 12;
        rig.unit.send_now(unitmsg::stats(st));
        if (!row.after_text.empty()) {
            const auto samples = rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2);
            EXPECT_EQ(numbers(samples), row.after_text);
            if (row.closing_sample) {
                EXPECT_EQ(samples.back().torque, 0.0);
                EXPECT_DOUBLE_EQ(samples.back().seconds, samples[samples.size() - 2].seconds + 0.004);
            } else {
                // The end word's zero is kept only as a first sample.
                EXPECT_EQ(samples.back().torque == 0.0, row.raw.empty());
            }
        }
        Message table = rig.expect(QCode_e::APPEND_TABLE_DATA);
        ASSERT_EQ(table.size(), 5u);
        EXPECT_EQ(table.get<std::int64_t>(1), 0);
        const auto& values = table.get<std::vector<double>>(3);
        ASSERT_EQ(values.size(), 7u);
        EXPECT_DOUBLE_EQ(values[0], 1.5);   // cm
        EXPECT_DOUBLE_EQ(values[2], 20.0);  // average, cNm
        EXPECT_DOUBLE_EQ(values[4], 25.0);  // actual, cNm
        EXPECT_DOUBLE_EQ(values[5], 12.0);  // program
        EXPECT_DOUBLE_EQ(values[6], 1.0);   // group
        EXPECT_TRUE(table.get<bool>(4));

        // The next tightening is the next measure, numbered from 1 again.
        rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(ramp(10))}));
        EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7), 1);
        Message m = rig.expect(QCode_e::APPEND_SAMPLES);
        EXPECT_EQ(m.get<std::int64_t>(1), 1);
        EXPECT_EQ(numbers(m.get<std::vector<Sample>>(2)), range(1, 10));
    }
}

TEST(WorkerAcq, SampleTorqueIsScaledToCentiNewtonMetres) {
    Rig rig;
    rig.connect();
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(free_run()), torque_words({123456, 1}), unitmsg::end_word()}));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    const auto s = rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2);
    EXPECT_EQ(torques(s), (std::vector<double>{123.456, 0.001}));
}

TEST(WorkerAcq, FreeRunZeroHandling) {
    Rig rig;
    rig.connect();
    // The end word's zero halts the watchdog and sends the partial batch at
    // once, without the zero.
    rig.unit.send_now(
        unitmsg::cat({unitmsg::acq_start(free_run()), torque_words({1000, 2000, 3000}), unitmsg::end_word()}));
    EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(10), 0);
    EXPECT_EQ(numbers(rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2)), range(1, 3));

    // A full batch and then the end word: the rest is an empty batch.
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(free_run()), torque_words(ramp(10)), unitmsg::end_word()}));
    EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7), 0);
    EXPECT_EQ(numbers(rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2)), range(1, 10));
    Message empty = rig.expect(QCode_e::APPEND_SAMPLES);
    EXPECT_TRUE(empty.get<std::vector<Sample>>(2).empty());

    // The end word alone: its zero is the measure's first sample.
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(free_run()), unitmsg::end_word()}));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    const auto first = rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Sample{1, 0.0, 0.0}));

    // A free run has no result and moves no id; a torque-target tightening
    // after it shares its measure id but starts its own numbering.
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(ramp(10))}));
    EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7), 0);
    EXPECT_EQ(numbers(rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2)), range(1, 10));
}

TEST(WorkerAcq, AnUnfinishedTighteningLeavesNothingToTheNext) {
    Rig rig;
    rig.connect();
    // The link fails in the middle of a torque-target tightening.
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(ramp(13))}));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    rig.expect(QCode_e::APPEND_SAMPLES);
    rig.unit.close_now();
    rig.expect(QCode_e::CONNECTION_FAILED);
    ASSERT_TRUE(rig.wait_run_ended());

    rig.connect();
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(ramp(2)), unitmsg::end_word(),
                                    unitmsg::tqmax_text("2.00"), unitmsg::stats(result(2, 0))}));
    EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7), 0);
    rig.expect(QCode_e::TQ_MAX_AS_STR);
    EXPECT_EQ(numbers(rig.expect(QCode_e::APPEND_SAMPLES).get<std::vector<Sample>>(2)), range(1, 2));
    rig.expect(QCode_e::APPEND_TABLE_DATA);
}

TEST(WorkerAcq, ResultAndResetIdArithmetic) {
    Rig rig;
    rig.connect();
    struct Step {
        const char* what;
        std::uint8_t ok, nok;  // a tightening with these counts
        std::int64_t id, group;
        bool new_group;
    };
    const Step steps[] = {
        {"first of a run (ok)", 1, 0, 0, 1, true},
        {"second", 2, 0, 1, 1, false},
        {"third", 3, 0, 2, 1, false},
        {"first of the next run (nok)", 0, 1, 3, 2, true},
        {"ok 3 nok 1", 3, 1, 4, 2, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        auto [id, table] = tightening(rig, s.ok, s.nok);
        EXPECT_EQ(id, s.id);
        EXPECT_EQ(table.get<std::int64_t>(1), s.id);
        EXPECT_EQ(group_of(table), s.group);
        EXPECT_EQ(table.get<bool>(4), s.new_group);
    }

    // Program reset: back to the first measure of the current run (3).
    rig.unit.send_now(unitmsg::reset_prg_word());
    EXPECT_EQ(rig.expect(QCode_e::RESET_PRG_FROM_UNIT).size(), 1u);
    EXPECT_TRUE(rig.quiet()) << "a request still pending is reported once";
    rig.put(QCode_e::RESET_DONE);
    rig.client_sends(unitmsg::pos_resp());
    EXPECT_EQ(tightening(rig, 2, 0).first, 3);

    // Screw reset: one back, with the statistics the unit recomputed.
    unitmsg::Stats recomputed = result(1, 0);
    recomputed.avg = 123400;
    rig.unit.send_now(unitmsg::reset_screw_word());
    rig.client_sends(unitmsg::u16(30));
    rig.unit.send_now(unitmsg::stats(recomputed));
    Message screw = rig.expect(QCode_e::RESET_SCREW_FROM_UNIT);
    const TableData& t = screw.get<TableData>(1);
    EXPECT_DOUBLE_EQ(t.get_datafield_real(t.id_avg, true), 12.34);
    rig.put(QCode_e::RESET_DONE);
    rig.client_sends(unitmsg::pos_resp());
    EXPECT_EQ(tightening(rig, 3, 0).first, 3);

    // Windup: ids back to 0, the first measure of the group included, since
    // the measures it counted are gone: a program reset goes back to 0, not 3.
    rig.put(QCode_e::WINDUP_MEASURE_ID);
    ASSERT_TRUE(rig.commands_taken());
    rig.unit.send_now(unitmsg::reset_prg_word());
    rig.expect(QCode_e::RESET_PRG_FROM_UNIT);
    rig.put(QCode_e::RESET_DONE);
    rig.client_sends(unitmsg::pos_resp());
    // A screw reset at 0 stays at 0.
    rig.unit.send_now(unitmsg::reset_screw_word());
    rig.client_sends(unitmsg::u16(30));
    rig.unit.send_now(unitmsg::stats(result(0, 0)));
    rig.expect(QCode_e::RESET_SCREW_FROM_UNIT);
    rig.put(QCode_e::RESET_DONE);
    rig.client_sends(unitmsg::pos_resp());
    auto [id, table] = tightening(rig, 4, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(group_of(table), 0);
}

TEST(WorkerAcq, WatchdogExpiryEndsTheRunAndAdvancesTheIds) {
    struct Row {
        const char* what;
        unitmsg::AcqStart acq;
        int samples;  // a whole batch, so the test knows the worker has taken them
        std::int64_t limit_ms;
    };
    unitmsg::AcqStart delayed = torque_target(0);
    delayed.trg_delay = 500;
    unitmsg::AcqStart other_mode = delayed;
    other_mode.ttm_onoff = 2;
    unitmsg::AcqStart free_delayed = free_run();
    free_delayed.trg_delay = 500;  // no part of a free run's limit
    const Row rows[] = {
        {"torque target, silent after the start", delayed, 0, 5500},
        {"torque target, silent after samples", delayed, 10, 5500},
        {"free run, stopped on a torque", free_delayed, 10, 2500},
        {"another acquisition mode, silent after samples", other_mode, 10, 5500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.connect();
        rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(row.acq), torque_words(ramp(row.samples))}));
        rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
        if (row.samples > 0) rig.expect(QCode_e::APPEND_SAMPLES);
        rig.put(QCode_e::DOWNLOAD_FROM_UNIT);  // never begins: the run's end says so
        rig.clock.advance_ms(row.limit_ms - 1);
        EXPECT_TRUE(rig.quiet()) << "expired before its limit";
        rig.clock.advance_ms(1);
        const Message end = rig.expect(QCode_e::DISCONNECTED);
        ASSERT_EQ(end.size(), 4u);
        EXPECT_EQ(end.get_int(1), QCode_e::DOWNLOAD_FROM_UNIT);
        EXPECT_EQ(end.get_int(2), 0);
        EXPECT_EQ(end.get_int(3), 0) << "its request never reached the unit";
        EXPECT_TRUE(rig.wait_run_ended());
        EXPECT_TRUE(rig.unit.peer_closed_now(WAIT_MS));

        // The interrupted measure is not reused, and it closed a group.
        rig.connect();
        auto [id, table] = tightening(rig, 2, 0);
        EXPECT_EQ(id, 1);
        EXPECT_EQ(group_of(table), 1);
    }
}

TEST(WorkerAcq, FreeRunEndedByAZeroDoesNotExpire) {
    Rig rig;
    rig.connect();
    rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(free_run()), torque_words({1000, 2000}), unitmsg::end_word()}));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    rig.expect(QCode_e::APPEND_SAMPLES);
    rig.clock.advance_ms(60000);
    rig.unit.send_now(unitmsg::acq_start(free_run()));
    rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX);
    EXPECT_TRUE(rig.worker.is_process_thread_alive());
}

TEST(WorkerAcq, ResetDuringATighteningDoesNotExpire) {
    for (const bool screw : {false, true}) {
        SCOPED_TRACE(screw ? "screw reset" : "program reset");
        Rig rig;
        rig.connect();
        tightening(rig, 1, 0);  // measure 0 opens a group
        rig.unit.send_now(unitmsg::cat({unitmsg::acq_start(torque_target(0)), torque_words(ramp(10))}));
        EXPECT_EQ(rig.expect(QCode_e::APPEND_TQ_MIN_AND_MAX).get<std::int64_t>(7), 1);
        rig.expect(QCode_e::APPEND_SAMPLES);
        rig.client_sends(unitmsg::pos_resp());  // the acquisition start's acknowledgement
        if (screw) {
            rig.unit.send_now(unitmsg::reset_screw_word());
            rig.client_sends(unitmsg::u16(30));
            rig.unit.send_now(unitmsg::stats(result(1, 0)));
            rig.expect(QCode_e::RESET_SCREW_FROM_UNIT);
        } else {
            rig.unit.send_now(unitmsg::reset_prg_word());
            rig.expect(QCode_e::RESET_PRG_FROM_UNIT);
        }
        // The main window takes its time; the unit is waiting, not silent.
        rig.clock.advance_ms(60000);
        EXPECT_TRUE(rig.quiet());
        rig.put(QCode_e::RESET_DONE);
        rig.client_sends(unitmsg::pos_resp());
        rig.client_sends(unitmsg::u16(28));  // the reset outlasted the heartbeat period
        rig.unit.send_now(unitmsg::heartbeat_resp());
        EXPECT_TRUE(rig.quiet());
        EXPECT_TRUE(rig.worker.is_process_thread_alive());
        // Both resets lead back to measure 0 here: the group began there, and
        // the screw reset steps back from 1.
        EXPECT_EQ(tightening(rig, 2, 0).first, 0);
    }
}

TEST(WorkerAcq, AWindupAskedForBetweenRunsCountsForTheNextRun) {
    // The operator deletes every report while no run is alive: the windup
    // waits in w_queue for the next Connect, which drops only a stop left
    // over from the run that ended.
    const struct {
        const char* what;
        bool stop_left_over;
        bool behind_disconnect;  // asked for right behind the Disconnect
    } rows[] = {
        {"after the run ended", false, false},
        {"after the run ended, its stop left unread", true, false},
        {"right behind a Disconnect", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.connect();
        for (std::uint8_t n = 1; n <= 3; ++n) tightening(rig, n, 0);
        rig.put(QCode_e::DISCONNECT);
        if (row.behind_disconnect) rig.put(QCode_e::WINDUP_MEASURE_ID);
        rig.expect(QCode_e::DISCONNECTED);
        ASSERT_TRUE(rig.wait_run_ended());
        if (row.stop_left_over) rig.put(QCode_e::WORKER_STOP);
        if (!row.behind_disconnect) rig.put(QCode_e::WINDUP_MEASURE_ID);
        rig.connect();
        auto [id, table] = tightening(rig, 1, 0);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(table.get<std::int64_t>(1), 0);
        EXPECT_EQ(group_of(table), 1) << "the group count starts again too";
    }
}
