#include "link/Worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <variant>

#include "link/WorkerFirmware.h"
#include "records/CommonVars.h"

namespace {

// A pass with nothing to read and no command waits this long on w_queue, so an
// unconnected or reset-waiting client is not polled in a tight loop.
constexpr std::chrono::nanoseconds IDLE_PASS_WAIT = std::chrono::milliseconds(20);
constexpr double CLOSING_SAMPLE_STEP_S = 0.004;

double number_item(const Message& msg, std::size_t pos) {
    const MsgItem& it = msg.item(pos);
    if (const auto* i = std::get_if<std::int64_t>(&it)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&it)) return *d;
    if (const auto* b = std::get_if<bool>(&it)) return *b ? 1.0 : 0.0;
    return 0.0;
}

std::int64_t field_int(const DataBlock& rec, int id) { return value_to_int(rec.get_datafield_value(id)); }

void print_line(const char* text) { std::cout << text << std::endl; }

// While the window is behind, the worker looks at w_queue at least this often.
constexpr auto HOLD_WAIT = std::chrono::milliseconds(5);

}  // namespace

// The time the link's time-outs run on: the worker's clock less the time the
// worker held still because the window was behind. The socket is not read
// then, so that time tells nothing about the unit's silence. Read only
// between holds, so it never runs backwards. Worker thread only.
class Worker::ListeningClock final : public Clock {
public:
    explicit ListeningClock(const Clock& base) : _base(base) {}
    std::int64_t monotonic_ns() const override { return _base.monotonic_ns() - _held_ns; }
    wall_time wall_now() const override { return _base.wall_now(); }
    void add_held(std::int64_t ns) { _held_ns += ns; }

private:
    const Clock& _base;
    std::int64_t _held_ns = 0;
};

// State that belongs to one run and dies with it. Its watchdog reads the
// client's step clock: one clock read serves the whole pass.
struct Worker::Run {
    Run(const Clock& step_clock, ListeningClock& listening_clock)
        : timer_obj(2500, step_clock), listening(listening_clock) {}

    TimerSw timer_obj;  // the result watchdog
    std::string ip_addr;
    std::int64_t mode_global = 0;
    double sample_tq = 0;
    ZPC_ManageState_e state = ZPC_CLIENT_INIT;  // the client's state after this pass's step
    // A command taken off w_queue while waiting; carried out first in the next
    // command step, so taking it early changes no order.
    std::optional<Message> held;
    ListeningClock& listening;
    // The window fell behind at this time (the worker's clock): the socket
    // stays unread until it has caught up.
    std::optional<std::int64_t> hold_start_ns;
};

Worker::Worker(MessageQueue& g_queue_, MessageQueue& w_queue_, int port, const Clock& clock)
    : g_queue(g_queue_), w_queue(w_queue_), _port(port), _clock(clock) {}

Worker::~Worker() {
    if (!process_thread.joinable()) return;
    if (_alive.load(std::memory_order_acquire)) w_queue.put(Message(QCode_e::WORKER_STOP));
    process_thread.join();
}

void Worker::start_process_thread() {
    if (process_thread.joinable()) {
        // A run that was just told to stop ends within a pass or two. Waiting
        // for it (briefly) keeps this start from being swallowed: otherwise the
        // new commands would queue behind the stop for a run about to end.
        constexpr auto STOPPING_RUN_WAIT = std::chrono::milliseconds(300);
        const auto deadline = std::chrono::steady_clock::now() + STOPPING_RUN_WAIT;
        while (_alive.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (_alive.load(std::memory_order_acquire)) return;
        process_thread.join();
        // A stop the ended run left unread was meant for it, never for the new
        // one; every other command waiting (a measure windup asked for while
        // no run was alive) is the new run's. No other thread takes from
        // w_queue now, and only this one puts, so the order stays.
        std::vector<Message> waiting;
        while (std::optional<Message> m = w_queue.get_nowait())
            if (m->code != QCode_e::WORKER_STOP) waiting.push_back(std::move(*m));
        for (Message& m : waiting) w_queue.put(std::move(m));
    }
    _alive.store(true, std::memory_order_release);
    process_thread = std::thread([this] { _process(); });
}

bool Worker::is_process_thread_alive() const {
    return process_thread.joinable() && _alive.load(std::memory_order_acquire);
}

void Worker::_reset_run_flags() {
    _flag_connected_curr = false;
    _flag_connected_prev = false;
    _flag_downloading_curr = false;
    _flag_uploading_curr = false;
    _prg_curr_in_updwn = -1;
    _flag_resetting_prg_curr = false;
    _flag_resetting_prg_prev = false;
    _flag_resetting_screw_curr = false;
    _flag_resetting_screw_prev = false;
    _samples.clear();
    _samples.reserve(SAMPLES_BUFFER_THR);
    _samples_cnt = 0;
}

void Worker::_process() {
    print_line("Worker process running");
    RunEnd end;
    // Outlives the client, which keeps a reference to it until the run's end.
    ListeningClock listening(_clock);
    {
        _zpc_client = std::make_unique<ZPC_ClientManage>(std::string{}, _port, listening);
        Run run(_zpc_client->GetStepClock(), listening);
        _reset_run_flags();
        try {
            for (;;) {
                if (auto e = _pass(run)) {
                    end = std::move(*e);
                    break;
                }
            }
        } catch (const std::exception& e) {
            std::cerr << "Worker: run ended by an error: " << e.what() << std::endl;
            end = RunEnd{_with_cut_transfer(make_message(QCode_e::CONNECTION_FAILED, run.ip_addr)), true};
        } catch (...) {
            std::cerr << "Worker: run ended by an unknown error" << std::endl;
            end = RunEnd{_with_cut_transfer(make_message(QCode_e::CONNECTION_FAILED, run.ip_addr)), true};
        }
    }
    if (end.drain) _drop_commands();
    // Whatever ended the run, the link ends with it.
    _zpc_client.reset();
    _alive.store(false, std::memory_order_release);
    if (end.report) g_queue.put(std::move(*end.report));
}

std::optional<Worker::RunEnd> Worker::_pass(Run& run) {
    bool took_command = false;
    if (auto e = _commands(run, took_command)) return e;
    if (_window_behind(run)) return std::nullopt;

    ZPC_ClientManage& c = *_zpc_client;
    const std::size_t rx_before = c.GetRxBuffered();
    const ZPC_ManageState_e state_before = c.GetStateZPCClientManage();
    // A download goes in lock step (each program follows the acknowledgement of
    // the one before) without a change of state or buffer: the program index
    // is what tells that a program was read.
    const int prg_idx_before = c.GetPrgIdx();
    c.Manage();
    run.state = c.GetStateZPCClientManage();

    if (c.GetConnectionError()) {
        c.ResetConnectionError();
        _flag_connected_curr = false;
        _flag_connected_prev = false;
        // The link worked: the operator must hear what went wrong instead.
        if (const int missing = c.GetDownloadMissing(); missing > 0)
            return RunEnd{make_message(QCode_e::DOWNLOAD_INCOMPLETE, run.ip_addr, std::int64_t{missing}), true};
        return RunEnd{_with_cut_transfer(make_message(QCode_e::CONNECTION_FAILED, run.ip_addr)), true};
    }

    _flag_connected_curr = c.GetConnectState();
    if (_flag_connected_curr != _flag_connected_prev) {
        if (!_flag_connected_curr) {
            _flag_connected_prev = false;
            return RunEnd{_with_cut_transfer(Message(QCode_e::DISCONNECTED)), true};
        }
        _firmware_check(run);
        _flag_connected_prev = _flag_connected_curr;
    }

    bool had_sample = false;
    if (_flag_connected_curr) {
        if (_flag_downloading_curr) _poll_download(run);
        if (_flag_uploading_curr) _poll_upload(run);
        _poll_resets();
        // A reset word ends the tightening under way: the unit has not fallen
        // silent, so the watchdog of that tightening must not end the run.
        const bool resetting = run.state == ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE ||
                               run.state == ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE;
        if (resetting && run.timer_obj.get_running()) run.timer_obj.stop();
        if (c.NewTqLimitsToRead()) _acq_start(run);
        if (const auto& tt = c.GetTorqueTimeValueTuple()) {
            had_sample = true;
            _sample(run, *tt);
        }
        run.timer_obj.update();
        if (c.NewTqMaxAsStr()) _peak_text(run);
        if (c.NewTableData()) _result(run);
        if ((run.mode_global == 1 || run.sample_tq != 0) && run.timer_obj.get_expired()) return _watchdog_exit(run);
    }

    const bool nothing_happened = !took_command && !had_sample && run.state == state_before &&
                                  c.GetRxBuffered() == rx_before && c.GetPrgIdx() == prg_idx_before;
    // A step that already waited for the unit has spent the pass's wait.
    if (nothing_happened && !c.GetStepWaited()) {
        if (auto m = w_queue.get(std::chrono::duration_cast<std::chrono::milliseconds>(IDLE_PASS_WAIT)))
            run.held = std::move(m);
    }
    return std::nullopt;
}

// The window takes g_queue's messages at its own pace. When it is more than
// the queue's bound behind, the socket is left unread (the unit's sends back
// up in TCP) until a quarter of the bound is free again: nothing is dropped,
// and the worker does not stop and start at every message the window takes.
// Commands are still carried out between two looks at the queue.
bool Worker::_window_behind(Run& run) {
    if (!run.hold_start_ns) {
        if (g_queue.has_room(PASS_MESSAGES_MAX)) return false;
        run.hold_start_ns = _clock.monotonic_ns();
    }
    const std::size_t bound = g_queue.bound();
    const std::size_t resume_room = std::max(PASS_MESSAGES_MAX, bound == MessageQueue::UNBOUNDED ? 0 : bound / 4);
    if (!g_queue.wait_for_room(HOLD_WAIT, resume_room)) return true;
    run.listening.add_held(_clock.monotonic_ns() - *run.hold_start_ns);
    run.hold_start_ns.reset();
    return false;
}

// ------------------------------------------------------------------ commands

void Worker::_drop_commands() {
    // The operator's windup outlives the link: the measures it answers are
    // gone from the main window whether or not a unit is connected.
    while (std::optional<Message> m = w_queue.get_nowait())
        if (m->code == QCode_e::WINDUP_MEASURE_ID) _windup_measure_id();
}

void Worker::_windup_measure_id() {
    // The main window has dropped every measure: the group's first measure
    // goes back to 0 too, or a program reset would jump to an id the main
    // window no longer holds.
    _measure_id = 0;
    _group_measure_id = 0;
    _prg_swap_measure_id = 0;
}

std::optional<Worker::RunEnd> Worker::_commands(Run& run, bool& took_command) {
    double sleep_s = 0;
    for (;;) {
        for (;;) {
            std::optional<Message> msg;
            msg.swap(run.held);
            if (!msg) msg = w_queue.get_nowait();
            if (!msg) break;
            took_command = true;
            bool disconnect_accepted = false;
            if (auto e = _command(run, *msg, sleep_s, disconnect_accepted)) return e;
            if (disconnect_accepted) {
                _drop_commands();
                break;
            }
        }
        // Sleeps taken in one pass are slept once, for the longest of them.
        if (!(sleep_s > 0)) return std::nullopt;
        _sleep(run, sleep_s);
        sleep_s = 0;
        // A command cut the sleep short: carry it out before the client's step.
        if (!run.held) return std::nullopt;
    }
}

std::optional<Worker::RunEnd> Worker::_command(Run& run, Message& msg, double& sleep_s, bool& disconnect_accepted) {
    ZPC_ClientManage& c = *_zpc_client;
    switch (msg.code) {
        case QCode_e::WORKER_STOP:
            print_line("Worker thread received stop cmd");
            return RunEnd{std::nullopt, false};
        case QCode_e::WORKER_SLEEP:
            sleep_s = std::max(sleep_s, number_item(msg, 1));
            break;
        case QCode_e::WINDUP_MEASURE_ID:
            _windup_measure_id();
            break;
        case QCode_e::CONNECT:
            run.ip_addr = msg.get<std::string>(1);
            c.SetPort(_port);
            c.SetIpAddress(run.ip_addr);
            c.SetCommand(ZPC_CMD_START_CONNECTION);
            break;
        case QCode_e::DOWNLOAD_FROM_UNIT:
            if (_refuse_second_transfer(msg.code)) break;
            if (_flag_connected_curr) {
                c.SetCommand(ZPC_CMD_DOWNLOAD_REQ);
                _flag_downloading_curr = true;
                _prg_curr_in_updwn = -1;
            }
            break;
        case QCode_e::UPLOAD_TO_UNIT:
            if (_refuse_second_transfer(msg.code)) break;
            if (_flag_connected_curr) _upload(msg);
            break;
        case QCode_e::DISCONNECT:
            disconnect_accepted = c.CloseConnection();
            break;
        case QCode_e::RESET_DONE:
            c.ConsumeResetPrgFromUnit();
            c.ConsumeResetScrewFromUnit();
            break;
        default:
            break;
    }
    return std::nullopt;
}

// A transfer owns the client's records until it has ended: a second one
// started over it would mix the PC's configuration and the unit's in both.
bool Worker::_refuse_second_transfer(QCode_e requested) const {
    if (!_flag_downloading_curr && !_flag_uploading_curr) return false;
    std::cout << "Worker: " << qcode_name(requested) << " refused, "
              << (_flag_downloading_curr ? "a download" : "an upload") << " is under way" << std::endl;
    return true;
}

// A run that ends with a transfer under way says which one, how far it came
// and whether its request ever reached the unit, so that the operator learns
// that it did not complete, or that it never began.
Message Worker::_with_cut_transfer(Message report) const {
    const ZPC_ClientManage* c = _zpc_client.get();
    if (!_flag_downloading_curr && !_flag_uploading_curr) return report;
    const QCode_e code = _flag_downloading_curr ? QCode_e::DOWNLOAD_FROM_UNIT : QCode_e::UPLOAD_TO_UNIT;
    // A request the client has not taken yet (it waits for the client to be
    // idle) has moved nothing; the counts are still the last transfer's.
    const bool began = c && c->GetCommand() != (_flag_downloading_curr ? ZPC_CMD_DOWNLOAD_REQ : ZPC_CMD_UPLOAD_REQ);
    std::int64_t done = 0;
    if (began) done = _flag_downloading_curr ? c->GetDownloadReceived() : c->GetUploadAcknowledged();
    report.payload.emplace_back(std::int64_t{code});
    report.payload.emplace_back(done);
    report.payload.emplace_back(std::int64_t{began ? 1 : 0});
    return report;
}

// Sleeps on the run's clock, but any new command ends the sleep at once so that
// a stop is never held up.
void Worker::_sleep(Run& run, double seconds) {
    if (!std::isfinite(seconds)) seconds = 1e9;
    const std::int64_t deadline = _clock.monotonic_ns() + static_cast<std::int64_t>(std::min(seconds, 1e9) * 1e9);
    for (;;) {
        const std::int64_t left = deadline - _clock.monotonic_ns();
        if (left <= 0) return;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(left), IDLE_PASS_WAIT));
        if (auto m = w_queue.get(wait)) {
            run.held = std::move(m);
            return;
        }
    }
}

void Worker::_upload(const Message& msg) {
    // The programs come either as one list (item 2) or one item each (items 2
    // to 201); the client copies them, so the shared records stay untouched.
    std::vector<PrgsData> prgs;
    if (msg.size() == 3 && std::holds_alternative<Shared<std::vector<PrgsData>>>(msg.item(2))) {
        prgs = msg.get<std::vector<PrgsData>>(2);
    } else {
        prgs.reserve(msg.size() - 2);
        for (std::size_t pos = 2; pos < msg.size(); ++pos) prgs.push_back(msg.get<PrgsData>(pos));
    }
    if (prgs.size() != static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
        throw std::invalid_argument("UPLOAD_TO_UNIT carries " + std::to_string(prgs.size()) + " programs, not " +
                                    std::to_string(MACHINE_VALUES_PRGS_NUMBER));
    const SettingsData& settings = msg.get<SettingsData>(1);
    ZPC_ClientManage& c = *_zpc_client;
    c.SetCommand(ZPC_CMD_UPLOAD_REQ);
    c.SendSettingsData(settings);
    c.SendProgData(prgs);
    _flag_uploading_curr = true;
    _prg_curr_in_updwn = -1;
}

// ------------------------------------------------------------------ link polls

void Worker::_firmware_check(Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    const SettingsData& sdata = c.GetSettingsData();
    const std::string ufw = value_to_text(sdata.get_datafield_value(sdata.id_unit_fwversion));
    const FirmwareVerdict v = check_unit_firmware(ufw);
    switch (v.code) {
        case QCode_e::CONNECTED:
            g_queue.put(make_message(QCode_e::CONNECTED, run.ip_addr, sdata));
            if (v.minor >= CVARS_RTC_SYNC_MIN_UNIT_FW) c.RequestRtcSync();
            break;
        case QCode_e::INCOMPATIBLE_FW_MINOR:
        case QCode_e::INCOMPATIBLE_FW_MAJOR:
            g_queue.put(make_message(v.code, v.required));
            break;
        default:
            g_queue.put(Message(QCode_e::UNKNOWN_UNIT));
            break;
    }
}

void Worker::_poll_download(const Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    // A request made during a tightening or a reset waits in the client until
    // it is idle again; until the client has taken it no program is moving.
    const bool started = c.GetCommand() != ZPC_CMD_DOWNLOAD_REQ;
    if (started && run.state != ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS && c.GetPrgIdx() != _prg_curr_in_updwn) {
        _prg_curr_in_updwn = c.GetPrgIdx();
        g_queue.put(make_message(QCode_e::PROGRESS, std::int64_t{_prg_curr_in_updwn} + 1));
    }
    if (c.NewDataToRead()) {
        g_queue.put(make_message(QCode_e::DOWNLOADED_DATA_AVAILABLE, c.GetSettingsData(), c.GetProgData()));
        c.SetNewDataRead();
        _flag_downloading_curr = false;
    }
}

void Worker::_poll_upload(const Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    if (!c.GetUploadForbidden()) {
        const bool started = c.GetCommand() != ZPC_CMD_UPLOAD_REQ;
        if (started && run.state != ZPC_CLIENT_UPLOAD_DATA_SETTINGS && _prg_curr_in_updwn != c.GetPrgIdx()) {
            _prg_curr_in_updwn = c.GetPrgIdx();
            g_queue.put(make_message(QCode_e::PROGRESS, std::int64_t{_prg_curr_in_updwn} + 1));
        }
        if (c.GetUploadEnded()) {
            c.ResetUploadEnded();
            g_queue.put(Message(QCode_e::UPLOAD_TO_UNIT_ENDED));
            _flag_uploading_curr = false;
        }
    } else {
        _flag_uploading_curr = false;
        c.ResetUploadEnded();
        c.ConsumeUploadForbidden();
        g_queue.put(Message(QCode_e::UPLOAD_FORBIDDEN));
    }
}

void Worker::_poll_resets() {
    ZPC_ClientManage& c = *_zpc_client;
    _flag_resetting_prg_curr = c.GetResetPrgFromUnit();
    if (_flag_resetting_prg_curr != _flag_resetting_prg_prev) {
        if (_flag_resetting_prg_curr) {
            g_queue.put(Message(QCode_e::RESET_PRG_FROM_UNIT));
            _measure_id = _prg_swap_measure_id;
        }
        _flag_resetting_prg_prev = _flag_resetting_prg_curr;
    }
    _flag_resetting_screw_curr = c.GetResetScrewFromUnit();
    if (_flag_resetting_screw_curr != _flag_resetting_screw_prev) {
        _flag_resetting_screw_prev = _flag_resetting_screw_curr;
        if (_flag_resetting_screw_curr) {
            g_queue.put(make_message(QCode_e::RESET_SCREW_FROM_UNIT, c.GetTableData()));
            if (_measure_id > 0) --_measure_id;
        }
    }
}

// ------------------------------------------------------------------ acquisition

void Worker::_acq_start(Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    const AcqStartData& a = c.GetAcqStartData();
    const std::int64_t tq_min = field_int(a, a.id_min);
    const std::int64_t tq_max = field_int(a, a.id_max);
    const std::int64_t tq_targ = field_int(a, a.id_target);
    const std::int64_t tq_tol = field_int(a, a.id_tol);
    const std::int64_t screws = field_int(a, a.id_screws);
    const std::int64_t prg_curr = field_int(a, a.id_prgcurr);
    const std::int64_t unit = field_int(a, a.id_unit);
    const std::int64_t mode_prg = field_int(a, a.id_peak_or_track);
    run.mode_global = field_int(a, a.id_ttm_onoff);
    const std::int64_t trg_delay_ms = field_int(a, a.id_trg_delay);

    // Every acquisition starts its own curve: samples left over from one that
    // never finished must not land on this one.
    _samples.clear();
    _samples_cnt = 0;
    if (run.mode_global == 0)
        run.timer_obj.reload_new_limit();
    else
        run.timer_obj.reload_new_limit(CVARS_ACQ_RESULT_TIMEOUT_MS + trg_delay_ms);
    run.timer_obj.start();

    g_queue.put(make_message(QCode_e::APPEND_TQ_MIN_AND_MAX, tq_min, tq_max, tq_targ, tq_tol, screws, prg_curr,
                             _measure_id, unit, mode_prg, run.mode_global));
    c.SetNewTqLimitsRead();
}

void Worker::_send_samples() {
    g_queue.put(make_message(QCode_e::APPEND_SAMPLES, _measure_id, std::move(_samples)));
    // The batch left with the message: the next one is reserved at its full
    // size at once instead of growing sample by sample.
    _samples = {};
    _samples.reserve(SAMPLES_BUFFER_THR);
}

void Worker::_sample(Run& run, const ZPC_ClientManage::TorqueTime& tt) {
    run.timer_obj.reset();
    ++_samples_cnt;
    run.sample_tq = static_cast<double>(tt.first) / 1000.0;
    _samples.push_back(Sample{_samples_cnt, run.sample_tq, tt.second});
    if (run.sample_tq == 0) {
        if (run.mode_global == 0) run.timer_obj.stop();
        // A zero is kept only as the first sample of a measure.
        if (_samples_cnt > 1) {
            _samples.pop_back();
            --_samples_cnt;
        }
    }
    if (_samples.size() >= SAMPLES_BUFFER_THR || run.timer_obj.get_halted()) _send_samples();
}

void Worker::_peak_text(Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    const AcqStartData& a = c.GetAcqStartData();
    if (field_int(a, a.id_peak_or_track) == 1 && !_samples.empty()) {
        const Sample last = _samples.back();
        _samples.push_back(Sample{last.number + 1, 0.0, last.seconds + CLOSING_SAMPLE_STEP_S});
    }
    run.timer_obj.stop();
    c.SetTqMaxAsStrRead();
    g_queue.put(make_message(QCode_e::TQ_MAX_AS_STR, c.GetTqMaxAsStr()));
}

void Worker::_result(Run& run) {
    ZPC_ClientManage& c = *_zpc_client;
    run.timer_obj.stop();
    c.SetTableDataRead();
    if (!_samples.empty()) _send_samples();

    const TableData& t = c.GetTableData();
    const double cm = t.get_datafield_real(t.id_cm, true);
    const double cmk = t.get_datafield_real(t.id_cmk, true);
    const double avg = t.get_datafield_real(t.id_avg, true);
    const double std_dev = t.get_datafield_real(t.id_std, true);
    const double actual = t.get_datafield_real(t.id_actual, true);
    const std::int64_t prg_curr = field_int(t, t.id_prgcurr);
    const std::int64_t ok = field_int(t, t.id_ok);
    const std::int64_t nok = field_int(t, t.id_nok);

    bool group_id_incremented = false;
    if (ok + nok == 1) {
        _prg_swap_measure_id = _measure_id;
        ++_group_measure_id;
        group_id_incremented = true;
    }
    std::vector<double> values{
        cm, cmk, avg, std_dev, actual, static_cast<double>(prg_curr), static_cast<double>(_group_measure_id)};
    g_queue.put(make_message(QCode_e::APPEND_TABLE_DATA, _measure_id, t, std::move(values), group_id_incremented));
    ++_measure_id;
    _samples_cnt = 0;
}

Worker::RunEnd Worker::_watchdog_exit(Run& run) {
    run.timer_obj.reload();
    _flag_connected_curr = false;
    _flag_connected_prev = false;
    _samples.clear();
    _samples_cnt = 0;
    ++_group_measure_id;
    ++_measure_id;
    return RunEnd{_with_cut_transfer(Message(QCode_e::DISCONNECTED)), true};
}
