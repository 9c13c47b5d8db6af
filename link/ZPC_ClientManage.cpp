/*
 * Drives one TCP link to the unit as a polled state machine: each Manage() call runs one step,
 * which may send a message, take one out of the receive buffer, or both. A link passes from
 * connection through the intro exchange to idle, and from there into a download, an upload, an
 * acquisition or a reset and back. PrevState tells a step where it was entered from, which the
 * shared upload confirmation wait needs to choose what comes next. A link failure leads through
 * _manage_and_verify_connection_error back to the connection state; a new link then needs
 * ResetConnectionError first and a start command after it.
 */
#include "link/ZPC_ClientManage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "records/CommonVars.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kNsPerMs = 1'000'000;

void PrintLine(const std::string& line) { std::cout << line << std::endl; }

// Least significant byte first: FA FF FF FF gives 0xFFFFFFFA. The caller must have made sure that
// four bytes are there, as no length is passed in.
std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(bytes_to_uint_le(std::span<const std::uint8_t>(p, 4)));
}

}  // namespace

const char* ZPC_StateName(int state) {
    // Indexed by the enum value, so the order must follow ZPC_ManageState_e: a state added there
    // needs its name at the same position here.
    static const char* const names[] = {
        "ZPC_CLIENT_INTRO_REQ",
        "ZPC_CLIENT_INTRO_RECEIVED",
        "ZPC_CLIENT_IDLE",
        "ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS",
        "ZPC_CLIENT_DOWNLOAD_DATA_PROG",
        "ZPC_CLIENT_UPLOAD_DATA_SETTINGS",
        "ZPC_CLIENT_UPLOAD_DATA_PROG",
        "ZPC_CLIENT_WAIT_CONFIRM_UPLOAD",
        "ZPC_CLIENT_ACQUIRING_DATA",
        "ZPC_CLIENT_CONNECTION",
        "ZPC_CLIENT_INIT",
        "ZPC_CLIENT_DOWNLOAD_STATS",
        "ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE",
        "ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE",
        "ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR",
        "ZPC_CLIENT_DOWNLOAD_RESULT_INFO",
    };
    if (state < 0 || state >= static_cast<int>(std::size(names))) return "ZPC_CLIENT_UNKNOWN";
    return names[state];
}

// The members are initialised in the order of their declaration, so _clock and _rx_life_ns must
// stay declared ahead of what is built from them here. The timer gets the client's step clock, not
// the caller's clock.
ZPC_ClientManage::ZPC_ClientManage(std::string ip, int port, const Clock& clock)
    : _clock(clock), IpAddr(std::move(ip)), Port(port), _rx_life_ns(clock.monotonic_ns()),
      _rx_arrival_ns(_rx_life_ns),
      TimerSwObj(CVARS_DEFAULT_HEARTBEAT_MS, _clock) {}

ZPC_ClientManage::~ZPC_ClientManage() = default;

// ------------------------------------------------------------------ interface

void ZPC_ClientManage::ResetConnectionError() {
    // Both marks have to go: with the transport's still set, the next check would raise the
    // client's again, and with the client's set no new connection gets past _step_connection.
    _connection_error = false;
    ZPC_Data.ResetConnectionError();
}

bool ZPC_ClientManage::CloseConnection() {
    if (State == ZPC_CLIENT_IDLE) {
        DisconnectReq = true;
        return true;
    }
    // Not idle but on a live link: keep the request and carry it out once the
    // client is idle again, rather than losing the user's disconnect.
    if (State != ZPC_CLIENT_CONNECTION && State != ZPC_CLIENT_INIT) DisconnectReq = true;
    return false;
}

void ZPC_ClientManage::SendSettingsData(const SettingsData& settingsData) { Settings = settingsData; }

void ZPC_ClientManage::SendProgData(const std::vector<PrgsData>& ProgData) {
    // The list is brought to 200 entries whatever the caller hands in. With 150 programs given,
    // entries 0 to 149 are replaced and the rest keep their content; programs beyond the list's
    // size are dropped.
    if (ListPrgData.size() < static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
        ListPrgData.resize(MACHINE_VALUES_PRGS_NUMBER);
    const std::size_t n = std::min(ProgData.size(), ListPrgData.size());
    for (std::size_t i = 0; i < n; ++i) ListPrgData[i] = ProgData[i];
}

// ------------------------------------------------------------------ receive buffering

void ZPC_ClientManage::_rx_fill() {
    if (_rx_pos == _rx_end) _rx_pos = _rx_end = 0;
    // Makes room for a full chunk, first by moving the unread bytes to the front, then by growing.
    // With a 4096 byte buffer and the unread bytes at 4090 to 4095, six bytes move to the front,
    // 4090 are free, and the buffer grows to 4102. Either way a span taken earlier no longer
    // points at its bytes.
    if (_rx_buf.size() - _rx_end < ZPC_RX_CHUNK_SIZE) {
        if (_rx_pos > 0) {
            std::memmove(_rx_buf.data(), _rx_data(), _rx_available());
            _rx_end -= _rx_pos;
            _rx_pos = 0;
        }
        if (_rx_buf.size() - _rx_end < ZPC_RX_CHUNK_SIZE) _rx_buf.resize(_rx_end + ZPC_RX_CHUNK_SIZE);
    }
    const std::size_t n = ZPC_Data.ReadInto(_rx_buf.data() + _rx_end, _rx_buf.size() - _rx_end, _rx_wait_s);
    _rx_end += n;
    if (n > 0) _rx_arrival_ns = _clock.monotonic_ns();
    // A step counts as having waited only when the read brought nothing; after received bytes the
    // caller should go on at once, since more may be ready to decode.
    _step_waited = n == 0 && ZPC_Data.GetLastReadWaited();
    _manage_and_verify_connection_error();
}

ZPC_ClientManage::Span ZPC_ClientManage::_rx_take(std::size_t length) {
    // Cut to what is buffered, so a caller that needs the full length has to check _rx_available()
    // first.
    length = std::min(length, _rx_available());
    const Span out(_rx_data(), length);
    _rx_pos += length;
    return out;
}

std::optional<ZPC_ClientManage::Span> ZPC_ClientManage::_wait_message(std::size_t length) {
    if (_rx_available() < length) _rx_fill();
    if (_connection_error) return std::nullopt;
    // Set even when the message is already complete, because a refusal by the caller is measured
    // against this start. Later waits keep the first value until a message is accepted or the time
    // runs out.
    if (!_wait_start_ns) _wait_start_ns = _clock.monotonic_ns();
    // A complete message is handed out before the time is looked at, so an answer that came in
    // late still counts once it is buffered.
    if (_rx_available() >= length) return _rx_take(length);
    _response_overdue();
    return std::nullopt;
}

void ZPC_ClientManage::_message_accepted() {
    _wait_start_ns.reset();
    _rx_life_ns = _clock.monotonic_ns();
}

// The unread bytes are the start of a message the idle link takes, still
// arriving: its command word is known, the rest not yet all there. Anything
// shorter than a command word is not yet known to be a message at all.
bool ZPC_ClientManage::_rx_holds_message_start() const {
    if (_rx_available() < ZPC_MSG_LEN_CMD) return false;
    const std::uint16_t w = _command_word(Span(_rx_data(), ZPC_MSG_LEN_CMD));
    if (w == 0xFFFA || w == 0xFFFB) return _rx_available() < ZPC_MSG_LEN_UINT32;
    return w == ZPC_CMD_START_ACQUIRING && _rx_available() < ZPC_MSG_LEN_ACQ_START;
}

std::int64_t ZPC_ClientManage::_last_sign_of_life_ns() const {
    // The last byte received is the last of the unread ones, so it belongs to
    // a message start still buffered; once such a start proves to be noise
    // and is discarded, its bytes stop counting.
    return _rx_holds_message_start() ? std::max(_rx_life_ns, _rx_arrival_ns) : _rx_life_ns;
}

// A refused message is no answer: the clock of the wait goes on, so a peer
// that sends nothing but refused messages fails as a silent one does.
void ZPC_ClientManage::_message_refused() { _response_overdue(); }

bool ZPC_ClientManage::_response_overdue() {
    // Without a started wait nothing can be overdue. The limit itself still passes; only a longer
    // wait fails the link.
    if (!_wait_start_ns || _clock.monotonic_ns() - *_wait_start_ns <= CVARS_RESPONSE_TIMEOUT_MS * kNsPerMs)
        return false;
    // Printed before the error is raised, because raising it moves State to the connection state
    // and the line would name the wrong one.
    PrintLine("ZPC: no answer from the unit in " + std::to_string(CVARS_RESPONSE_TIMEOUT_MS) + " ms (state " +
              ZPC_StateName(State) + ")");
    _wait_start_ns.reset();
    ZPC_Data.RaiseError();
    _manage_and_verify_connection_error();
    return true;
}

void ZPC_ClientManage::_discarded_byte(std::uint8_t b) {
    // A window that has run out is closed first, so that this byte can open a new one. Of 250
    // stray bytes within one second, 100 get a line each and 150 are counted for the summary.
    _discard_summary(false);
    if (_discard_lines == 0) _discard_window_ns = _clock.monotonic_ns();
    if (_discard_lines < DISCARD_LINES_PER_S) {
        ++_discard_lines;
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02x", b);
        PrintLine(std::string("ZPC: unexpected byte ") + buf + " while idle, discarded");
    } else {
        ++_discard_suppressed;
    }
}

// Closes the second of discard lines once it is over (or when forced).
void ZPC_ClientManage::_discard_summary(bool force) {
    if (_discard_lines == 0) return;
    if (!force && _clock.monotonic_ns() - _discard_window_ns < 1000 * kNsPerMs) return;
    if (_discard_suppressed > 0)
        PrintLine("ZPC: " + std::to_string(_discard_suppressed) + " more unexpected bytes discarded while idle");
    _discard_lines = 0;
    _discard_suppressed = 0;
}

bool ZPC_ClientManage::_manage_and_verify_connection_error() {
    // Nothing asked for or half done on the lost link may carry over to the next one, so requests
    // and pending answers are dropped here. The heartbeat and the response clock are not: they
    // start afresh on idle entry and in _step_connection.
    if (ZPC_Data.GetConnectionError()) {
        PrevState = State;
        State = ZPC_CLIENT_CONNECTION;
        Command = ZPC_CMD_UNKNOWN;
        IsConnected = false;
        _connection_error = true;
        ResetPrgFromUnit = false;
        ResetScrewFromUnit = false;
        RtcSyncReq = false;
        _rtc_sync_awaiting_ack = false;
        _result_info_req = false;
        _result_info_on = false;
        _discard_summary(true);
    }
    // The client's own mark, which stays true after the transport has recovered until
    // ResetConnectionError is called.
    return _connection_error;
}

void ZPC_ClientManage::_protocol_failure(const std::string& line) {
    PrintLine(line);
    // Raised in the transport, so that a protocol fault takes the same path as a lost link. The
    // calling step must return without touching State afterwards.
    ZPC_Data.RaiseError();
    _manage_and_verify_connection_error();
}

void ZPC_ClientManage::_send_list() { ZPC_Data.SendList(ListTX); }

void ZPC_ClientManage::_send_command_word(std::uint16_t word) {
    // ListTX is shared by all senders, so a message being built there is lost by this call. Word
    // 20 goes out as 14 00.
    ListTX.clear();
    append_uint_le(ListTX, word, 2);
    _send_list();
}

// ------------------------------------------------------------------ the step

void ZPC_ClientManage::Manage() {
    _clock.next_step();
    _step_waited = false;
    TorqueTimeTuple.reset();
    // The first call goes straight on to the connection step below, so a start command given
    // before it is not delayed by a step.
    if (State == ZPC_CLIENT_INIT) {
        State = ZPC_CLIENT_CONNECTION;
        if (ListPrgData.size() < static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
            ListPrgData.resize(MACHINE_VALUES_PRGS_NUMBER);
    }
    switch (State) {
    case ZPC_CLIENT_CONNECTION: _step_connection(); break;
    case ZPC_CLIENT_INTRO_REQ:
        // The result of the send is not looked at here; the next step's read checks the transport
        // for an error.
        _send_command_word(ZPC_CMD_INTRO_REQ);
        PrevState = ZPC_CLIENT_INTRO_REQ;
        State = ZPC_CLIENT_INTRO_RECEIVED;
        break;
    case ZPC_CLIENT_INTRO_RECEIVED: _step_intro_received(); break;
    case ZPC_CLIENT_IDLE: _step_idle(); break;
    case ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS: _step_download_settings(); break;
    case ZPC_CLIENT_DOWNLOAD_DATA_PROG: _step_download_prog(); break;
    case ZPC_CLIENT_UPLOAD_DATA_SETTINGS: _step_upload_settings(); break;
    case ZPC_CLIENT_UPLOAD_DATA_PROG: _step_upload_prog(); break;
    case ZPC_CLIENT_WAIT_CONFIRM_UPLOAD: _step_wait_confirm_upload(); break;
    case ZPC_CLIENT_ACQUIRING_DATA: _step_acquiring(); break;
    case ZPC_CLIENT_DOWNLOAD_STATS: _step_stats(); break;
    case ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE: _step_reset_screw(); break;
    case ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE: _step_reset_prg(); break;
    case ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR: _step_tq_max_as_str(); break;
    case ZPC_CLIENT_DOWNLOAD_RESULT_INFO: _step_result_info(); break;
    case ZPC_CLIENT_INIT: break;
    }
}

void ZPC_ClientManage::_step_connection() {
    // The request is spent once the transport is down. Left set, it would end the next link at its
    // first idle step. After a disconnect from idle, this is also where IsConnected falls, one
    // step later.
    if (DisconnectReq && !ZPC_Data.GetConnected()) {
        DisconnectReq = false;
        IsConnected = false;
    }
    if (Command != ZPC_CMD_START_CONNECTION) return;
    // When this neither connects nor raises an error, Command keeps its value and the next step
    // tries again.
    ZPC_Data.Connect(IpAddr, Port);
    if (!_manage_and_verify_connection_error() && ZPC_Data.GetConnected()) {
        // Bytes left over from an earlier link would otherwise be read as the start of the intro
        // answer.
        _rx_pos = _rx_end = 0;
        _rx_life_ns = _rx_arrival_ns = _clock.monotonic_ns();
        _wait_start_ns.reset();
        Command = ZPC_CMD_UNKNOWN;
        PrevState = ZPC_CLIENT_CONNECTION;
        State = ZPC_CLIENT_INTRO_REQ;
    }
}

void ZPC_ClientManage::_step_intro_received() {
    auto msg = _wait_message(ZPC_MSG_LEN_INTRO);
    if (!msg) return;
    // The refused 100 bytes are already gone from the buffer; the next step waits for another 100
    // on the same response clock.
    if (!_parse_intro(*msg)) return _message_refused();
    _message_accepted();
    IsConnected = true;
    _rtc_sync_awaiting_ack = false;
    _result_info_req = true;
    _result_info_on = false;
    PrevState = ZPC_CLIENT_INTRO_RECEIVED;
    State = ZPC_CLIENT_IDLE;
}

// ------------------------------------------------------------------ idle link

void ZPC_ClientManage::_step_idle() {
    // Looked at before the transfers, so that a kept disconnect request is served ahead of a
    // waiting upload or download.
    if (DisconnectReq) {
        ZPC_Data.Disconnect();
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_CONNECTION;
        return;
    }
    _prg_idx = 0;
    if (Command == ZPC_CMD_UPLOAD_REQ) {
        Command = ZPC_CMD_UNKNOWN;
        // Check every value before the first byte goes out: once the unit has
        // accepted the request it takes whatever follows as upload data.
        if (!_upload_encodable()) {
            PrintLine("ZPC: upload not started, " + _encode_error);
            DenyUpload = true;
            return;
        }
        _send_command_word(ZPC_CMD_UPLOAD_REQ);
        _upload_acked = 0;
        // Idle as the previous state tells _step_wait_confirm_upload that the answer is for the
        // request itself, so the settings come next.
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
        return;
    }
    if (Command == ZPC_CMD_DOWNLOAD_REQ) {
        Command = ZPC_CMD_UNKNOWN;
        _send_command_word(ZPC_CMD_DOWNLOAD_REQ);
        // Cleared for each download, so that programs received in an earlier one cannot hide a gap
        // in this one.
        _prgs_received.assign(MACHINE_VALUES_PRGS_NUMBER, false);
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS;
        return;
    }

    // First pass after coming to idle: the heartbeat period starts anew and an old pending mark is
    // dropped. The reset steps set PrevState to idle themselves, so a return from them skips this
    // block.
    if (State != PrevState && IsConnected) {
        TimerSwObj.reload_new_limit(CVARS_DEFAULT_HEARTBEAT_MS);
        TimerSwObj.reset();
        HeartbeatPending = false;
        PrevState = State;
    }
    TimerSwObj.update();
    const std::int64_t T = _clock.monotonic_ns();
    // Called in each step, so the summary of a burst appears even when no further stray byte
    // arrives.
    _discard_summary(false);

    // Held back while a heartbeat is unanswered. The request is spent on sending: a refusal by the
    // unit is printed, not retried.
    if (RtcSyncReq && !HeartbeatPending) {
        RtcSyncReq = false;
        _rtc_sync_awaiting_ack = true;
        _send_rtc();
    }
    // Goes out once per link, and only after the clock setting has been answered; while that
    // answer is missing, this request stays back.
    if (_result_info_req && !RtcSyncReq && !_rtc_sync_awaiting_ack && !HeartbeatPending) {
        _result_info_req = false;
        _send_command_word(ZPC_CMD_RESULT_INFO_ON);
    }
    if (TimerSwObj.get_expired() && !HeartbeatPending) {
        _send_command_word(ZPC_CMD_HEARTBEAT_REQ);
        HeartbeatPending = true;
        _heartbeat_sent_ns = T;
    }

    // Read in each idle step even if bytes are buffered; the wait inside the transport also paces
    // the worker's loop.
    _rx_fill();
    if (_manage_and_verify_connection_error()) return;
    _manage_idle_messages();

    // Judged only after this step's receive, so an answer that was already
    // waiting in the socket counts even when the loop itself was held up.
    // Stray bytes postpone nothing: a peer that sends noise but never answers
    // is as dead as a silent one.
    if (State == ZPC_CLIENT_IDLE && HeartbeatPending) {
        const std::int64_t limit = CVARS_HEARTBEAT_TIMEOUT_MS * kNsPerMs;
        // Both ages must be over the limit: a heartbeat sent long ago does not fail a link on
        // which a recognised message, or the start of one, came in recently.
        if (T - _heartbeat_sent_ns > limit && T - _last_sign_of_life_ns() > limit) {
            PrintLine("ZPC: no heartbeat answer from the unit in " + std::to_string(CVARS_HEARTBEAT_TIMEOUT_MS) +
                      " ms");
            HeartbeatPending = false;
            ZPC_Data.RaiseError();
            _manage_and_verify_connection_error();
        }
    }
}

void ZPC_ClientManage::_send_rtc() {
    const std::tm lt = _clock.local_now();
    ListTX.clear();
    append_uint_le(ListTX, ZPC_CMD_SET_RTC_REQ, 2);
    // The year goes out as two digits and tm_mon counts from 0, so 5 March 2031, 14:07:09 is sent
    // as 31, 3, 5, 14, 7, 9, one byte each after the command word.
    for (int v : {(lt.tm_year + 1900) % 100, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec})
        ListTX.push_back(static_cast<std::uint8_t>(v));
    _send_list();
}

void ZPC_ClientManage::_manage_idle_messages() {
    // Works through all that is buffered, but stops at a known message that is still incomplete,
    // leaving it for the next fill, and at one that takes the client out of idle, leaving the
    // bytes behind it to the next state.
    while (_rx_available() >= ZPC_MSG_LEN_CMD) {
        const std::uint16_t w = _command_word(Span(_rx_data(), ZPC_MSG_LEN_CMD));
        if (w == ZPC_CMD_HEARTBEAT_RESP) {
            _rx_take(2);
            HeartbeatPending = false;
            TimerSwObj.reset();
            _message_accepted();
            continue;
        }
        if (w == 0xFFFA || w == 0xFFFB) {
            if (_rx_available() < ZPC_MSG_LEN_UINT32) return;
            const std::uint32_t word = LoadU32(_rx_data());
            // Only the two exact words are resets; anything else that merely
            // starts like one is noise and goes the way of other stray bytes.
            if (word == ZPC_CMD_RESET_SCREW_REQTO_SW || word == ZPC_CMD_RESET_PRG_REQTO_SW) {
                TimerSwObj.reset();
                HeartbeatPending = false;
                _rx_take(ZPC_MSG_LEN_UINT32);
                _message_accepted();
                if (word == ZPC_CMD_RESET_SCREW_REQTO_SW) {
                    _send_command_word(ZPC_CMD_SEND_STATS_REQ);
                    // PrevState is left at idle on purpose of the next step: as it differs from
                    // State, _step_reset_screw knows its first pass by it and waits for the
                    // statistics.
                    State = ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE;
                } else {
                    _signal_reset_prg_from_unit();
                    State = ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE;
                }
                return;
            }
        } else if (w == ZPC_CMD_START_ACQUIRING) {
            if (_rx_available() < ZPC_MSG_LEN_ACQ_START) return;
            TimerSwObj.reset();
            HeartbeatPending = false;
            _message_accepted();
            // A start message that does not parse is taken out whole and gets no answer; the
            // client stays idle.
            if (_parse_acq_start(_rx_take(ZPC_MSG_LEN_ACQ_START))) {
                _send_command_word(ZPC_CMD_POS_RESP);
                TqLimitsAvailableToWorker = true;
                _samples_start_time.reset();
                PrevState = ZPC_CLIENT_IDLE;
                State = ZPC_CLIENT_ACQUIRING_DATA;
            }
            // What follows an accepted start is read as four byte torque words by _step_acquiring,
            // so this loop must not look at it as commands.
            return;
        } else if (w == ZPC_CMD_RESULT_INFO_ON) {
            _rx_take(2);
            // From this answer on, _step_stats expects a result info message after the statistics.
            _result_info_on = true;
            TimerSwObj.reset();
            _message_accepted();
            continue;
        } else if ((w == ZPC_CMD_POS_RESP || w == ZPC_CMD_DENY_UPLOAD) && _rtc_sync_awaiting_ack) {
            // These two words are taken only while the clock setting is unanswered; at other times
            // they go the way of stray bytes.
            _rx_take(2);
            _rtc_sync_awaiting_ack = false;
            TimerSwObj.reset();
            _message_accepted();
            if (w == ZPC_CMD_DENY_UPLOAD) PrintLine("ZPC: the unit refused the clock setting");
            continue;
        }
        // One byte at a time, to find the next message behind noise: in 07 1D 00 the first pair is
        // no command, 07 is dropped, and 1D 00 is then read as the heartbeat answer, 29.
        _discarded_byte(_rx_take(1)[0]);
    }
}

// ------------------------------------------------------------------ acquisition, results, resets

void ZPC_ClientManage::_step_acquiring() {
    _prg_idx = 0;
    // A transfer asked for now waits in Command until the client is idle:
    // torque words still on their way would otherwise be read as transfer data.
    if (_rx_available() < ZPC_MSG_LEN_UINT32) {
        _rx_fill();
        // No response clock runs here: a unit that is silent during an acquisition is not failed
        // for it, only a transport error ends the state.
        if (_connection_error || _rx_available() < ZPC_MSG_LEN_UINT32) return;
    }
    const std::uint32_t word = LoadU32(_rx_data());
    _rx_pos += ZPC_MSG_LEN_UINT32;
    // A zero word gives no sample and does not start the time either.
    if (word == 0) return;
    if (word == ZPC_CMD_RESET_SCREW_REQTO_SW) {
        _send_command_word(ZPC_CMD_SEND_STATS_REQ);
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        State = ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE;
        return;
    }
    if (word == ZPC_CMD_RESET_PRG_REQTO_SW) {
        _signal_reset_prg_from_unit();
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        State = ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE;
        return;
    }
    const double c = _clock.monotonic_s();
    double t = 0.0;
    // The first timed word gets 0 and later ones the distance to it: words read at 12.5 s and
    // 12.75 s give 0 and 0.25.
    if (_samples_start_time)
        t = c - *_samples_start_time;
    else
        _samples_start_time = c;

    // Tested before the conversion below, which would turn the end word into a torque of
    // 2147483647. The end itself is handed on as a last sample of torque 0.
    if (word == ZPC_END_DATA_ACQUIRING) {
        TorqueTimeTuple = TorqueTime{0, t};
        const bool torque_target = AcqSData.get_datafield_int(AcqSData.id_ttm_onoff) == 1;
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        // Without the torque target the acquisition ends here: no statistics are awaited and no
        // table data is raised for it.
        State = torque_target ? ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR : ZPC_CLIENT_IDLE;
        return;
    }
    // Read as signed and handed on as a magnitude: 0xFFFFFC18 is -1000 and gives 1000. The 64 bit
    // type lets even 0x80000000 be negated without overflow. The values -6 and -5 never get here,
    // as they are the two reset words.
    const std::int64_t signed_word = static_cast<std::int32_t>(word);
    TorqueTimeTuple = TorqueTime{signed_word < 0 ? -signed_word : signed_word, t};
}

void ZPC_ClientManage::_step_reset_screw() {
    // The state has two phases. The first pass arms the wait for the statistics; once they are in,
    // the worker is signalled, and the steps after that only watch for its acknowledgement.
    if (State != PrevState) {
        PrevState = State;
        _reset_stats_pending = true;
    }
    if (_reset_stats_pending) {
        auto msg = _wait_message(ZPC_MSG_LEN_STATS);
        if (!msg) return;
        _reset_stats_pending = false;
        _message_accepted();
        if (_parse_stats(*msg)) _signal_reset_screw_from_unit();
        return;
    }
    // The unit gets its confirmation only after the worker has consumed the signal. There is no
    // time limit on that, and nothing is read from the link meanwhile.
    if (!ResetScrewFromUnit) {
        _send_command_word(ZPC_CMD_POS_RESP);
        State = ZPC_CLIENT_IDLE;
        PrevState = ZPC_CLIENT_IDLE;
    }
}

void ZPC_ClientManage::_step_reset_prg() {
    // The signal was raised by the step that entered this state, so a cleared flag means that the
    // worker has dealt with it, not that it has yet to come.
    if (!ResetPrgFromUnit) {
        _send_command_word(ZPC_CMD_POS_RESP);
        State = ZPC_CLIENT_IDLE;
        PrevState = ZPC_CLIENT_IDLE;
    }
}

void ZPC_ClientManage::_step_tq_max_as_str() {
    auto msg = _wait_message(ZPC_MSG_LEN_TQMAX);
    if (!msg) return;
    if (!_parse_tq_max_as_str(*msg)) return _message_refused();
    _message_accepted();
    PrintLine("TqMaxStr: " + TqMaxAsStr);
    // This message is confirmed to the unit; the statistics and the result info that may follow
    // are taken without an answer.
    _send_command_word(ZPC_CMD_POS_RESP);
    PrevState = ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR;
    State = ZPC_CLIENT_DOWNLOAD_STATS;
    TqMaxAsStrAvailable = true;
}

void ZPC_ClientManage::_step_stats() {
    auto msg = _wait_message(ZPC_MSG_LEN_STATS);
    if (!msg) return;
    if (!_parse_stats(*msg)) return _message_refused();
    _message_accepted();
    PrevState = ZPC_CLIENT_DOWNLOAD_STATS;
    // With a result info message still to come the table data is held back, so that the worker
    // copies the record once, with its texts.
    if (_result_info_on) {
        State = ZPC_CLIENT_DOWNLOAD_RESULT_INFO;
    } else {
        State = ZPC_CLIENT_IDLE;
        TableDataAvailableToWorker = true;
    }
}

void ZPC_ClientManage::_step_result_info() {
    auto msg = _wait_message(ZPC_MSG_LEN_RESULT_INFO);
    if (!msg) return;
    // Either way this message ends the result: no second one is awaited.
    _message_accepted();
    if (!_parse_result_info(*msg)) {
        PrintLine("ZPC: result info expected, command " + std::to_string(_command_word(*msg)) + " received");
        // The texts still held belong to an earlier tightening.
        Stats.set_datafield_value(Stats.id_prg_descr, Bytes{});
        Stats.set_datafield_value(Stats.id_barcode_sn, Bytes{});
    }
    PrevState = ZPC_CLIENT_DOWNLOAD_RESULT_INFO;
    State = ZPC_CLIENT_IDLE;
    // Raised in either case: a missing result info costs the two texts, not the whole result.
    TableDataAvailableToWorker = true;
}

// ------------------------------------------------------------------ download and upload

int ZPC_ClientManage::GetDownloadReceived() const {
    // Counts marks, not messages, so a program that was sent twice counts once.
    return static_cast<int>(std::count(_prgs_received.begin(), _prgs_received.end(), true));
}

void ZPC_ClientManage::_step_download_settings() {
    auto msg = _wait_message(ZPC_MSG_LEN_SETTINGS);
    if (!msg) return;
    if (!_parse_settings(*msg)) return _message_refused();
    _message_accepted();
    _send_command_word(ZPC_CMD_POS_RESP);
    PrevState = ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS;
    State = ZPC_CLIENT_DOWNLOAD_DATA_PROG;
}

void ZPC_ClientManage::_step_download_prog() {
    auto msg = _wait_message(ZPC_MSG_LEN_PROGRAM);
    if (!msg) return;
    // The index comes from the message and is used to address the marks below, so it has to pass
    // the range check first.
    const std::optional<int> index = _parse_program(*msg);
    if (index && *index >= MACHINE_VALUES_PRGS_NUMBER) PrintLine("ZPC: program index " + std::to_string(*index) + " out of range");
    if (!index || *index >= MACHINE_VALUES_PRGS_NUMBER) return _message_refused();
    _message_accepted();
    _prg_idx = *index;
    _send_command_word(ZPC_CMD_POS_RESP);
    if (_prgs_received.size() != static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
        _prgs_received.assign(MACHINE_VALUES_PRGS_NUMBER, false);
    _prgs_received[static_cast<std::size_t>(_prg_idx)] = true;
    // The program with index 199 ends the download, whenever it comes. If 57 was never received by
    // then, one program is missing and the link is failed instead of the list being handed on.
    if (_prg_idx != MACHINE_VALUES_PRGS_NUMBER - 1) return;

    int missing = 0;
    for (bool got : _prgs_received) missing += got ? 0 : 1;
    if (missing > 0) {
        // Handing on a half-filled program list as complete would let the
        // user save or upload programs the unit never sent.
        _download_missing = missing;
        _protocol_failure("ZPC: download incomplete, " + std::to_string(missing) + " programs missing");
        return;
    }
    DataAvailableToWorker = true;
    PrevState = ZPC_CLIENT_DOWNLOAD_DATA_PROG;
    State = ZPC_CLIENT_IDLE;
}

void ZPC_ClientManage::_step_wait_confirm_upload() {
    auto msg = _wait_message(ZPC_MSG_LEN_CMD);
    if (!msg) return;
    const std::uint16_t word = _command_word(*msg);
    // The same answer means three things, told apart by the state that started the wait: after the
    // request the settings follow, after the settings the first program, after a program the next
    // one. Only the last kind counts as an acknowledged program.
    if (word == ZPC_CMD_POS_RESP && PrevState == ZPC_CLIENT_IDLE) {
        State = ZPC_CLIENT_UPLOAD_DATA_SETTINGS;
    } else if (word == ZPC_CMD_POS_RESP &&
               (PrevState == ZPC_CLIENT_UPLOAD_DATA_SETTINGS || PrevState == ZPC_CLIENT_UPLOAD_DATA_PROG)) {
        if (PrevState == ZPC_CLIENT_UPLOAD_DATA_PROG) ++_upload_acked;
        State = ZPC_CLIENT_UPLOAD_DATA_PROG;
    } else if (word == ZPC_CMD_DENY_UPLOAD) {
        DenyUpload = true;
        State = ZPC_CLIENT_IDLE;
    } else {
        return _message_refused();
    }
    _message_accepted();
    PrevState = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}

void ZPC_ClientManage::_step_upload_settings() {
    if (!_build_settings_upload()) {
        // The values were checked before the request, but SendSettingsData can replace them in
        // between. The unit is already waiting for upload data at this point, so the link is
        // failed.
        _protocol_failure("ZPC: upload stopped, " + _encode_error);
        return;
    }
    _send_list();
    IdxUploadProg = 0;
    // Must come before the state is set: an error has just put State back to the connection state,
    // and the lines below would overwrite that.
    if (_manage_and_verify_connection_error()) return;
    PrevState = ZPC_CLIENT_UPLOAD_DATA_SETTINGS;
    State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}

void ZPC_ClientManage::_step_upload_prog() {
    _prg_idx = IdxUploadProg;
    // Reached only through the unit's answer to program 199, so the upload is reported as ended
    // when all 200 programs are acknowledged, not merely sent.
    if (IdxUploadProg >= MACHINE_VALUES_PRGS_NUMBER) {
        UploadEnded = true;
        PrevState = ZPC_CLIENT_UPLOAD_DATA_PROG;
        State = ZPC_CLIENT_IDLE;
        return;
    }
    if (!_build_program_upload(IdxUploadProg)) {
        _protocol_failure("ZPC: upload stopped, " + _encode_error);
        return;
    }
    // Moved on before the send, so during the wait it names the next program while _prg_idx still
    // shows the one in transfer.
    ++IdxUploadProg;
    _send_list();
    if (_manage_and_verify_connection_error()) return;
    PrevState = ZPC_CLIENT_UPLOAD_DATA_PROG;
    State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}
