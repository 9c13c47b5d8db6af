#include "link/ZPC_ClientManage.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "records/CommonVars.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kNsPerMs = 1'000'000;

void PrintLine(const std::string& line) { std::cout << line << std::endl; }

std::uint32_t PeekU32(const Bytes& b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

const char* ZPC_StateName(int state) {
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

ZPC_ClientManage::ZPC_ClientManage(std::string ip, int port, const Clock& clock)
    : _clock(clock), IpAddr(std::move(ip)), Port(port), _RxLastNs(clock.monotonic_ns()),
      TimerSwObj(CVARS_DEFAULT_HEARTBEAT_MS, clock) {}

ZPC_ClientManage::~ZPC_ClientManage() = default;

// ------------------------------------------------------------------ interface

void ZPC_ClientManage::ResetConnectionError() {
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
    if (ListPrgData.size() < static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
        ListPrgData.resize(MACHINE_VALUES_PRGS_NUMBER);
    const std::size_t n = std::min(ProgData.size(), ListPrgData.size());
    for (std::size_t i = 0; i < n; ++i) ListPrgData[i] = ProgData[i];
}

// ------------------------------------------------------------------ receive buffering

void ZPC_ClientManage::_RxFill(double Timeout_s) {
    Bytes got = ZPC_Data.ReadAvailable(ZPC_RX_CHUNK_SIZE, Timeout_s);
    if (!got.empty()) {
        _RxBuf.insert(_RxBuf.end(), got.begin(), got.end());
        _RxLastNs = _clock.monotonic_ns();
    }
    _ManageAndVerifyConnectionError();
}

Bytes ZPC_ClientManage::_RxTake(std::size_t Length) {
    Length = std::min(Length, _RxBuf.size());
    Bytes out(_RxBuf.begin(), _RxBuf.begin() + static_cast<std::ptrdiff_t>(Length));
    _RxBuf.erase(_RxBuf.begin(), _RxBuf.begin() + static_cast<std::ptrdiff_t>(Length));
    return out;
}

std::optional<Bytes> ZPC_ClientManage::_WaitMessage(std::size_t Length) {
    if (_RxBuf.size() < Length) _RxFill();
    if (_RxBuf.size() >= Length) {
        _WaitStartNs.reset();
        return _RxTake(Length);
    }
    const std::int64_t now = _clock.monotonic_ns();
    if (!_WaitStartNs) {
        _WaitStartNs = now;
    } else if (now - *_WaitStartNs > CVARS_RESPONSE_TIMEOUT_MS * kNsPerMs) {
        PrintLine("ZPC: no answer from the unit in " + std::to_string(CVARS_RESPONSE_TIMEOUT_MS) + " ms (state " +
                  ZPC_StateName(State) + ")");
        _WaitStartNs.reset();
        ZPC_Data.RaiseError();
        _ManageAndVerifyConnectionError();
    }
    return std::nullopt;
}

bool ZPC_ClientManage::_ManageAndVerifyConnectionError() {
    if (ZPC_Data.GetConnectionError()) {
        PrevState = State;
        State = ZPC_CLIENT_CONNECTION;
        Command = ZPC_CMD_UNKNOWN;
        IsConnected = false;
        _connection_error = true;
        ResetPrgFromUnit = false;
        ResetScrewFromUnit = false;
        RtcSyncReq = false;
        _RtcSyncAwaitingAck = false;
        _ResultInfoReq = false;
        _ResultInfoOn = false;
    }
    return _connection_error;
}

void ZPC_ClientManage::_ProtocolFailure(const std::string& line) {
    PrintLine(line);
    ZPC_Data.RaiseError();
    _ManageAndVerifyConnectionError();
}

void ZPC_ClientManage::_SendList() { ZPC_Data.SendList(ListTX); }

void ZPC_ClientManage::_SendCommandWord(std::uint16_t word) {
    ListTX.clear();
    _FromDataToList(word, UINT16_DATA);
    _SendList();
}

// ------------------------------------------------------------------ the step

void ZPC_ClientManage::Manage() {
    TorqueTimeTuple.reset();
    if (State == ZPC_CLIENT_INIT) {
        State = ZPC_CLIENT_CONNECTION;
        if (ListPrgData.size() < static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
            ListPrgData.resize(MACHINE_VALUES_PRGS_NUMBER);
    }
    switch (State) {
    case ZPC_CLIENT_CONNECTION: _StepConnection(); break;
    case ZPC_CLIENT_INTRO_REQ:
        _SendCommandWord(ZPC_CMD_INTRO_REQ);
        PrevState = ZPC_CLIENT_INTRO_REQ;
        State = ZPC_CLIENT_INTRO_RECEIVED;
        break;
    case ZPC_CLIENT_INTRO_RECEIVED: _StepIntroReceived(); break;
    case ZPC_CLIENT_IDLE: _StepIdle(); break;
    case ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS: _StepDownloadSettings(); break;
    case ZPC_CLIENT_DOWNLOAD_DATA_PROG: _StepDownloadProg(); break;
    case ZPC_CLIENT_UPLOAD_DATA_SETTINGS: _StepUploadSettings(); break;
    case ZPC_CLIENT_UPLOAD_DATA_PROG: _StepUploadProg(); break;
    case ZPC_CLIENT_WAIT_CONFIRM_UPLOAD: _StepWaitConfirmUpload(); break;
    case ZPC_CLIENT_ACQUIRING_DATA: _StepAcquiring(); break;
    case ZPC_CLIENT_DOWNLOAD_STATS: _StepStats(); break;
    case ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE: _StepResetScrew(); break;
    case ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE: _StepResetPrg(); break;
    case ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR: _StepTqMaxAsStr(); break;
    case ZPC_CLIENT_DOWNLOAD_RESULT_INFO: _StepResultInfo(); break;
    case ZPC_CLIENT_INIT: break;
    }
}

void ZPC_ClientManage::_StepConnection() {
    if (DisconnectReq && !ZPC_Data.GetConnected()) {
        DisconnectReq = false;
        IsConnected = false;
    }
    if (Command != ZPC_CMD_START_CONNECTION) return;
    ZPC_Data.Connect(IpAddr, Port);
    if (!_ManageAndVerifyConnectionError() && ZPC_Data.GetConnected()) {
        _RxBuf.clear();
        _RxLastNs = _clock.monotonic_ns();
        _WaitStartNs.reset();
        Command = ZPC_CMD_UNKNOWN;
        PrevState = ZPC_CLIENT_CONNECTION;
        State = ZPC_CLIENT_INTRO_REQ;
    }
}

void ZPC_ClientManage::_StepIntroReceived() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_INTRO);
    if (!msg || !_ParseReceivedIntro(*msg)) return;
    IsConnected = true;
    _RtcSyncAwaitingAck = false;
    _ResultInfoReq = true;
    _ResultInfoOn = false;
    PrevState = ZPC_CLIENT_INTRO_RECEIVED;
    State = ZPC_CLIENT_IDLE;
}

// ------------------------------------------------------------------ idle link

void ZPC_ClientManage::_StepIdle() {
    if (DisconnectReq) {
        ZPC_Data.Disconnect();
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_CONNECTION;
        return;
    }
    _PrgIdx = 0;
    if (Command == ZPC_CMD_UPLOAD_REQ) {
        Command = ZPC_CMD_UNKNOWN;
        // Check every value before the first byte goes out: once the unit has
        // accepted the request it takes whatever follows as upload data.
        if (!_UploadEncodable()) {
            PrintLine("ZPC: upload not started, " + _EncodeError);
            DenyUpload = true;
            return;
        }
        _SendCommandWord(ZPC_CMD_UPLOAD_REQ);
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
        return;
    }
    if (Command == ZPC_CMD_DOWNLOAD_REQ) {
        Command = ZPC_CMD_UNKNOWN;
        _SendCommandWord(ZPC_CMD_DOWNLOAD_REQ);
        _PrgsReceived.assign(MACHINE_VALUES_PRGS_NUMBER, false);
        PrevState = ZPC_CLIENT_IDLE;
        State = ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS;
        return;
    }

    if (State != PrevState && IsConnected) {
        TimerSwObj.reload_new_limit(CVARS_DEFAULT_HEARTBEAT_MS);
        TimerSwObj.reset();
        HeartbeatPending = false;
        PrevState = State;
    }
    TimerSwObj.update();
    const std::int64_t T = _clock.monotonic_ns();

    if (RtcSyncReq && !HeartbeatPending) {
        RtcSyncReq = false;
        _RtcSyncAwaitingAck = true;
        _SendRtc();
    }
    if (_ResultInfoReq && !RtcSyncReq && !_RtcSyncAwaitingAck && !HeartbeatPending) {
        _ResultInfoReq = false;
        _SendCommandWord(ZPC_CMD_RESULT_INFO_ON);
    }
    if (TimerSwObj.get_expired() && !HeartbeatPending) {
        _SendCommandWord(ZPC_CMD_HEARTBEAT_REQ);
        HeartbeatPending = true;
        _HeartbeatSentNs = T;
    }

    _RxFill();
    if (_ManageAndVerifyConnectionError()) return;
    _ManageIdleMessages();

    // Judged only after this step's receive, so an answer that was already
    // waiting in the socket counts even when the loop itself was held up.
    if (State == ZPC_CLIENT_IDLE && HeartbeatPending) {
        const std::int64_t now = _clock.monotonic_ns();
        const std::int64_t limit = CVARS_HEARTBEAT_TIMEOUT_MS * kNsPerMs;
        if (now - _HeartbeatSentNs > limit && now - _RxLastNs > limit) {
            PrintLine("ZPC: no heartbeat answer from the unit in " + std::to_string(CVARS_HEARTBEAT_TIMEOUT_MS) +
                      " ms");
            HeartbeatPending = false;
            ZPC_Data.RaiseError();
            _ManageAndVerifyConnectionError();
        }
    }
}

void ZPC_ClientManage::_SendRtc() {
    const std::tm lt = _clock.local_now();
    ListTX.clear();
    _FromDataToList(ZPC_CMD_SET_RTC_REQ, UINT16_DATA);
    _FromDataToList((lt.tm_year + 1900) % 100, UINT8_DATA);
    _FromDataToList(lt.tm_mon + 1, UINT8_DATA);
    _FromDataToList(lt.tm_mday, UINT8_DATA);
    _FromDataToList(lt.tm_hour, UINT8_DATA);
    _FromDataToList(lt.tm_min, UINT8_DATA);
    _FromDataToList(lt.tm_sec, UINT8_DATA);
    _SendList();
}

void ZPC_ClientManage::_ManageIdleMessages() {
    while (_RxBuf.size() >= ZPC_MSG_LEN_CMD) {
        const std::uint16_t w = static_cast<std::uint16_t>(_RxBuf[0] | _RxBuf[1] << 8);
        if (w == ZPC_CMD_HEARTBEAT_RESP) {
            _RxTake(2);
            HeartbeatPending = false;
            TimerSwObj.reset();
            continue;
        }
        if (w == 0xFFFA || w == 0xFFFB) {
            if (_RxBuf.size() < ZPC_MSG_LEN_UINT32) return;
            const std::uint32_t word = PeekU32(_RxBuf);
            // Only the two exact words are resets; anything else that merely
            // starts like one is noise and goes the way of other stray bytes.
            if (word == ZPC_CMD_RESET_SCREW_REQTO_SW || word == ZPC_CMD_RESET_PRG_REQTO_SW) {
                TimerSwObj.reset();
                HeartbeatPending = false;
                _RxTake(ZPC_MSG_LEN_UINT32);
                Data = word;
                if (word == ZPC_CMD_RESET_SCREW_REQTO_SW) {
                    _SendCommandWord(ZPC_CMD_SEND_STATS_REQ);
                    State = ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE;
                } else {
                    _SignalResetPrgFromUnit();
                    State = ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE;
                }
                return;
            }
        } else if (w == ZPC_CMD_START_ACQUIRING) {
            if (_RxBuf.size() < ZPC_MSG_LEN_ACQ_START) return;
            TimerSwObj.reset();
            HeartbeatPending = false;
            Bytes msg = _RxTake(ZPC_MSG_LEN_ACQ_START);
            if (_ParseReceivedAcqSData(msg)) {
                _SendCommandWord(ZPC_CMD_POS_RESP);
                TqLimitsAvailableToWorker = true;
                _samples_start_time.reset();
                PrevState = ZPC_CLIENT_IDLE;
                State = ZPC_CLIENT_ACQUIRING_DATA;
            }
            return;
        } else if (w == ZPC_CMD_RESULT_INFO_ON) {
            _RxTake(2);
            _ResultInfoOn = true;
            TimerSwObj.reset();
            continue;
        } else if ((w == ZPC_CMD_POS_RESP || w == ZPC_CMD_DENY_UPLOAD) && _RtcSyncAwaitingAck) {
            _RxTake(2);
            _RtcSyncAwaitingAck = false;
            TimerSwObj.reset();
            if (w == ZPC_CMD_DENY_UPLOAD) PrintLine("ZPC: the unit refused the clock setting");
            continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02x", _RxBuf[0]);
        PrintLine(std::string("ZPC: unexpected byte ") + buf + " while idle, discarded");
        _RxTake(1);
    }
}

// ------------------------------------------------------------------ acquisition, results, resets

void ZPC_ClientManage::_StepAcquiring() {
    _PrgIdx = 0;
    // A transfer asked for now waits in Command until the client is idle:
    // torque words still on their way would otherwise be read as transfer data.
    if (_RxBuf.size() < ZPC_MSG_LEN_UINT32) _RxFill();
    if (_ManageAndVerifyConnectionError() || _RxBuf.size() < ZPC_MSG_LEN_UINT32) return;

    const Bytes bytes = _RxTake(ZPC_MSG_LEN_UINT32);
    const std::uint32_t word = PeekU32(bytes);
    Data = word;
    if (word == 0) return;
    if (word == ZPC_CMD_RESET_SCREW_REQTO_SW) {
        _SendCommandWord(ZPC_CMD_SEND_STATS_REQ);
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        State = ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE;
        return;
    }
    if (word == ZPC_CMD_RESET_PRG_REQTO_SW) {
        _SignalResetPrgFromUnit();
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        State = ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE;
        return;
    }
    const double c = _clock.monotonic_s();
    double t = 0.0;
    if (_samples_start_time)
        t = c - *_samples_start_time;
    else
        _samples_start_time = c;

    if (word == ZPC_END_DATA_ACQUIRING) {
        TorqueTimeTuple = TorqueTime{0, t};
        const bool torque_target = AcqSData.get_datafield_int(AcqSData.id_ttm_onoff) == 1;
        PrevState = ZPC_CLIENT_ACQUIRING_DATA;
        State = torque_target ? ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR : ZPC_CLIENT_IDLE;
        return;
    }
    const std::int64_t signed_word = static_cast<std::int32_t>(word);
    TorqueTimeTuple = TorqueTime{signed_word < 0 ? -signed_word : signed_word, t};
}

void ZPC_ClientManage::_StepResetScrew() {
    if (State != PrevState) {
        PrevState = State;
        _ResetStatsPending = true;
    }
    if (_ResetStatsPending) {
        auto msg = _WaitMessage(ZPC_MSG_LEN_STATS);
        if (!msg) return;
        _ResetStatsPending = false;
        if (_ParseReceivedStats(*msg)) _SignalResetScrewFromUnit();
        return;
    }
    if (!ResetScrewFromUnit) {
        _SendCommandWord(ZPC_CMD_POS_RESP);
        State = ZPC_CLIENT_IDLE;
        PrevState = ZPC_CLIENT_IDLE;
    }
}

void ZPC_ClientManage::_StepResetPrg() {
    if (!ResetPrgFromUnit) {
        _SendCommandWord(ZPC_CMD_POS_RESP);
        State = ZPC_CLIENT_IDLE;
        PrevState = ZPC_CLIENT_IDLE;
    }
}

void ZPC_ClientManage::_StepTqMaxAsStr() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_TQMAX);
    if (!msg || !_ParseReceivedTqMaxAsStr(*msg)) return;
    _SendCommandWord(ZPC_CMD_POS_RESP);
    PrevState = ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR;
    State = ZPC_CLIENT_DOWNLOAD_STATS;
    TqMaxAsStrAvailable = true;
}

void ZPC_ClientManage::_StepStats() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_STATS);
    if (!msg || !_ParseReceivedStats(*msg)) return;
    PrevState = ZPC_CLIENT_DOWNLOAD_STATS;
    if (_ResultInfoOn) {
        State = ZPC_CLIENT_DOWNLOAD_RESULT_INFO;
    } else {
        State = ZPC_CLIENT_IDLE;
        TableDataAvailableToWorker = true;
    }
}

void ZPC_ClientManage::_StepResultInfo() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_RESULT_INFO);
    if (!msg) return;
    if (!_ParseReceivedResultInfo(*msg)) {
        // The texts still held belong to an earlier tightening.
        Stats.set_datafield_value(Stats.id_prg_descr, Bytes{});
        Stats.set_datafield_value(Stats.id_barcode_sn, Bytes{});
    }
    PrevState = ZPC_CLIENT_DOWNLOAD_RESULT_INFO;
    State = ZPC_CLIENT_IDLE;
    TableDataAvailableToWorker = true;
}

// ------------------------------------------------------------------ download and upload

void ZPC_ClientManage::_StepDownloadSettings() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_SETTINGS);
    if (!msg || !_ParseReceivedSettings(*msg)) return;
    _SendCommandWord(ZPC_CMD_POS_RESP);
    PrevState = ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS;
    State = ZPC_CLIENT_DOWNLOAD_DATA_PROG;
}

void ZPC_ClientManage::_StepDownloadProg() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_PROGRAM);
    if (!msg || !_ParseReceivedProgram(*msg)) return;
    _SendCommandWord(ZPC_CMD_POS_RESP);
    if (_PrgsReceived.size() != static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER))
        _PrgsReceived.assign(MACHINE_VALUES_PRGS_NUMBER, false);
    _PrgsReceived[static_cast<std::size_t>(_PrgIdx)] = true;
    if (_PrgIdx != MACHINE_VALUES_PRGS_NUMBER - 1) return;

    int missing = 0;
    for (bool got : _PrgsReceived) missing += got ? 0 : 1;
    if (missing > 0) {
        // Handing on a half-filled program list as complete would let the
        // user save or upload programs the unit never sent.
        _ProtocolFailure("ZPC: download incomplete, " + std::to_string(missing) + " programs missing");
        return;
    }
    DataAvailableToWorker = true;
    PrevState = ZPC_CLIENT_DOWNLOAD_DATA_PROG;
    State = ZPC_CLIENT_IDLE;
}

void ZPC_ClientManage::_StepWaitConfirmUpload() {
    auto msg = _WaitMessage(ZPC_MSG_LEN_CMD);
    if (!msg || _ManageAndVerifyConnectionError()) return;
    _FromListToData(*msg, 0, UINT16_DATA);
    if (Data == ZPC_CMD_POS_RESP && PrevState == ZPC_CLIENT_IDLE) {
        State = ZPC_CLIENT_UPLOAD_DATA_SETTINGS;
    } else if (Data == ZPC_CMD_POS_RESP &&
               (PrevState == ZPC_CLIENT_UPLOAD_DATA_SETTINGS || PrevState == ZPC_CLIENT_UPLOAD_DATA_PROG)) {
        State = ZPC_CLIENT_UPLOAD_DATA_PROG;
    } else if (Data == ZPC_CMD_DENY_UPLOAD) {
        DenyUpload = true;
        State = ZPC_CLIENT_IDLE;
    } else {
        return;
    }
    PrevState = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}

void ZPC_ClientManage::_StepUploadSettings() {
    if (!_BuildSettingsUpload()) {
        _ProtocolFailure("ZPC: upload stopped, " + _EncodeError);
        return;
    }
    _SendList();
    IdxUploadProg = 0;
    if (_ManageAndVerifyConnectionError()) return;
    PrevState = ZPC_CLIENT_UPLOAD_DATA_SETTINGS;
    State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}

void ZPC_ClientManage::_StepUploadProg() {
    _PrgIdx = IdxUploadProg;
    if (IdxUploadProg >= MACHINE_VALUES_PRGS_NUMBER) {
        UploadEnded = true;
        PrevState = ZPC_CLIENT_UPLOAD_DATA_PROG;
        State = ZPC_CLIENT_IDLE;
        return;
    }
    if (!_BuildProgramUpload(IdxUploadProg)) {
        _ProtocolFailure("ZPC: upload stopped, " + _EncodeError);
        return;
    }
    ++IdxUploadProg;
    _SendList();
    if (_ManageAndVerifyConnectionError()) return;
    PrevState = ZPC_CLIENT_UPLOAD_DATA_PROG;
    State = ZPC_CLIENT_WAIT_CONFIRM_UPLOAD;
}
