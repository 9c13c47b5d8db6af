#pragma once
// The protocol client of the unit: a polled state machine over a receive
// buffer. The worker calls Manage() once per pass of its loop and then polls
// the flags below, acknowledging each hand-over with the matching call.
//
// Everything here runs on the worker thread only. The records the client hands
// out are its own; the worker copies them into queue messages, so the main
// thread never reads an object that the client is still writing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/Iface_Tcp.h"
#include "records/AcqStartData.h"
#include "records/Clock.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"
#include "records/TableData.h"
#include "records/TimerSw.h"

// Command words of the protocol, plus the worker's own commands to the client.
// Unscoped so that a member compares equal to its integer value.
enum ZPC_Command_e : std::uint32_t {
    ZPC_CMD_UNKNOWN = 19,
    ZPC_CMD_INTRO_REQ = 20,
    ZPC_CMD_DOWNLOAD_REQ = 21,
    ZPC_CMD_UPLOAD_REQ = 22,
    ZPC_CMD_START_ACQUIRING = 23,
    ZPC_CMD_END_ACQUIRING = 24,
    ZPC_CMD_POS_RESP = 25,
    ZPC_CMD_START_MEX = 26,
    ZPC_CMD_DENY_UPLOAD = 27,
    ZPC_CMD_HEARTBEAT_REQ = 28,
    ZPC_CMD_HEARTBEAT_RESP = 29,
    ZPC_CMD_SEND_STATS_REQ = 30,
    ZPC_CMD_TQMAX_AS_STR = 31,
    ZPC_CMD_RESULT_INFO = 32,
    ZPC_CMD_SET_RTC_REQ = 70,
    ZPC_CMD_RESULT_INFO_ON = 71,
    ZPC_CMD_RESET_SCREW_REQTO_SW = 0xFFFFFFFAu,
    ZPC_CMD_RESET_PRG_REQTO_SW = 0xFFFFFFFBu,
    ZPC_CMD_RESET_SCREW_REQFROM_SW = 0xFFFFFFFCu,
    ZPC_CMD_RESET_PRG_REQFROM_SW = 0xFFFFFFFDu,
    ZPC_CMD_START_CONNECTION = 0xFFFFFFFEu,
};

enum ZPC_ManageState_e : int {
    ZPC_CLIENT_INTRO_REQ = 0,
    ZPC_CLIENT_INTRO_RECEIVED = 1,
    ZPC_CLIENT_IDLE = 2,
    ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS = 3,
    ZPC_CLIENT_DOWNLOAD_DATA_PROG = 4,
    ZPC_CLIENT_UPLOAD_DATA_SETTINGS = 5,
    ZPC_CLIENT_UPLOAD_DATA_PROG = 6,
    ZPC_CLIENT_WAIT_CONFIRM_UPLOAD = 7,
    ZPC_CLIENT_ACQUIRING_DATA = 8,
    ZPC_CLIENT_CONNECTION = 9,
    ZPC_CLIENT_INIT = 10,
    ZPC_CLIENT_DOWNLOAD_STATS = 11,
    ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE = 12,
    ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE = 13,
    ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR = 14,
    ZPC_CLIENT_DOWNLOAD_RESULT_INFO = 15,
};

// The member name of a state, as the console lines show it.
const char* ZPC_StateName(int state);

// A flag's byte for true on the wire (anything else reads as false).
inline constexpr std::uint8_t BOOLEAN_TRUE = 0xFF;

inline constexpr int MACHINE_VALUES_PRGS_NUMBER = 200;
inline constexpr int MACHINE_VALUES_PRGDESCR_SIZE = 31;
inline constexpr int MACHINE_VALUES_PRGBARCODE_SIZE = 17;
inline constexpr int MACHINE_VALUES_SNBARCODE_SIZE = 64;
inline constexpr int MACHINE_VALUES_FWVERSION_SIZE = 11;
inline constexpr int MACHINE_VALUES_TDMODEL_SIZE = 16;
inline constexpr int MACHINE_VALUES_TDSN_SIZE = 16;
inline constexpr int MACHINE_VALUES_TDFWVERS_SIZE = 16;

inline constexpr std::uint32_t ZPC_END_DATA_ACQUIRING = 0x7FFFFFFF;
inline constexpr std::size_t ZPC_COMMAND_LENGTH = 2;
inline constexpr std::size_t ZPC_MSG_LEN_CMD = 2;
inline constexpr std::size_t ZPC_MSG_LEN_UINT32 = 4;
inline constexpr std::size_t ZPC_MSG_LEN_INTRO = 100;
inline constexpr std::size_t ZPC_MSG_LEN_SETTINGS = 32;
inline constexpr std::size_t ZPC_MSG_LEN_PROGRAM = 89;
inline constexpr std::size_t ZPC_MSG_LEN_ACQ_START = 33;
inline constexpr std::size_t ZPC_MSG_LEN_TQMAX = 22;
inline constexpr std::size_t ZPC_MSG_LEN_STATS = 64;
inline constexpr std::size_t ZPC_MSG_LEN_RESULT_INFO =
    ZPC_COMMAND_LENGTH + MACHINE_VALUES_PRGDESCR_SIZE + MACHINE_VALUES_SNBARCODE_SIZE;
inline constexpr std::size_t ZPC_MSG_LEN_SETTINGS_UPLOAD = 29;
inline constexpr std::size_t ZPC_MSG_LEN_PROGRAM_UPLOAD = 86;
inline constexpr std::size_t ZPC_RX_CHUNK_SIZE = 4096;
inline constexpr double ZPC_RX_WAIT_S = 0.02;
inline constexpr int ZPC_DEFAULT_PORT = 9760;
// Console lines a second for bytes discarded one by one; beyond, one summary.
inline constexpr int DISCARD_LINES_PER_S = 100;

class ZPC_ClientManage {
public:
    // One sample of the current step: raw torque (cNm x 1000, never negative)
    // and seconds since the acquisition's first timed word.
    using TorqueTime = std::pair<std::int64_t, double>;

    // The address may also be given later with SetIpAddress (and the port
    // with SetPort) before ZPC_CMD_START_CONNECTION. Every time-out reads clock,
    // at most once per step.
    explicit ZPC_ClientManage(std::string IpAddr = {}, int Port = ZPC_DEFAULT_PORT,
                              const Clock& clock = SystemClock());
    ~ZPC_ClientManage();
    ZPC_ClientManage(const ZPC_ClientManage&) = delete;
    ZPC_ClientManage& operator=(const ZPC_ClientManage&) = delete;

    // --- link ---
    void SetIpAddress(const std::string& IpAddress) { IpAddr = IpAddress; }
    void SetPort(int port) { Port = port; }
    // The longest one step waits for the unit's bytes: ZPC_RX_WAIT_S unless
    // set; 0 never waits (for a caller that plays the unit itself and has sent
    // what the step is to read before the step).
    void SetReceiveWait(double seconds) { _rx_wait_s = seconds; }
    // ZPC_CMD_START_CONNECTION, ZPC_CMD_DOWNLOAD_REQ or ZPC_CMD_UPLOAD_REQ. A
    // transfer asked for outside the idle state waits until the client is idle.
    void SetCommand(ZPC_Command_e cmd) { Command = cmd; }
    // One step of the state machine. Waits only inside the transport: up to
    // 5 s to connect, 0.1 s to send, 20 ms to read.
    void Manage();
    ZPC_ManageState_e GetStateZPCClientManage() const { return State; }
    bool GetConnectState() const { return IsConnected; }
    bool GetConnectionError() const { return _connection_error; }
    // Programs a download ended without (the link then failed on purpose); 0
    // for any other failure.
    int GetDownloadMissing() const { return _download_missing; }
    void ResetConnectionError();
    // True when the client is idle and disconnects at its next step. In any
    // other state the request is kept and carried out once the client is idle
    // again; the result is then false.
    bool CloseConnection();

    // --- records (the client's own; callers copy what they keep) ---
    const SettingsData& GetSettingsData() const { return Settings; }
    const std::vector<PrgsData>& GetProgData() const { return ListPrgData; }
    // Copies become the source of the next upload and are what a later
    // download on this connection overwrites.
    void SendSettingsData(const SettingsData& settingsData);
    void SendProgData(const std::vector<PrgsData>& ProgData);

    // --- hand-over flags: Manage raises, the worker clears ---
    bool NewDataToRead() const { return DataAvailableToWorker; }
    void SetNewDataRead() { DataAvailableToWorker = false; }
    bool GetUploadEnded() const { return UploadEnded; }
    void ResetUploadEnded() { UploadEnded = false; }
    bool GetUploadForbidden() const { return DenyUpload; }
    void ConsumeUploadForbidden() { DenyUpload = false; }
    bool NewTqLimitsToRead() const { return TqLimitsAvailableToWorker; }
    void SetNewTqLimitsRead() { TqLimitsAvailableToWorker = false; }
    const AcqStartData& GetAcqStartData() const { return AcqSData; }
    // The sample decoded by the last Manage call, if any; the next call clears it.
    const std::optional<TorqueTime>& GetTorqueTimeValueTuple() const { return TorqueTimeTuple; }
    void ConsumeSampleTorque() { TorqueTimeTuple.reset(); }
    bool NewTqMaxAsStr() const { return TqMaxAsStrAvailable; }
    const std::string& GetTqMaxAsStr() const { return TqMaxAsStr; }
    void SetTqMaxAsStrRead() { TqMaxAsStrAvailable = false; }
    bool NewTableData() const { return TableDataAvailableToWorker; }
    const TableData& GetTableData() const { return Stats; }
    void SetTableDataRead() { TableDataAvailableToWorker = false; }
    bool GetResetPrgFromUnit() const { return ResetPrgFromUnit; }
    void ConsumeResetPrgFromUnit() { ResetPrgFromUnit = false; }
    bool GetResetScrewFromUnit() const { return ResetScrewFromUnit; }
    void ConsumeResetScrewFromUnit() { ResetScrewFromUnit = false; }
    // Sets the unit's clock from the PC clock once, as soon as the client is idle.
    void RequestRtcSync() { RtcSyncReq = true; }

    // Index of the program in transfer (download: last received; upload: being
    // sent, 200 at the end), for progress reports.
    int GetPrgIdx() const { return _prg_idx; }
    // How far the current (or last) transfer came: the programs of a download
    // received, the programs of an upload the unit acknowledged. What the
    // operator is told when a transfer is cut short.
    int GetDownloadReceived() const;
    int GetUploadAcknowledged() const { return _upload_acked; }

    // --- read-only views for diagnostics and tests ---
    ZPC_ManageState_e GetPrevState() const { return PrevState; }
    ZPC_Command_e GetCommand() const { return Command; }
    bool GetDisconnectReq() const { return DisconnectReq; }
    int GetIdxUploadProg() const { return IdxUploadProg; }
    std::size_t GetRxBuffered() const { return _rx_available(); }
    // True when this step waited for the unit in the transport and nothing
    // came: the caller need not wait again before the next step.
    bool GetStepWaited() const { return _step_waited; }
    // The time of this step (the clock is read at most once per step).
    const Clock& GetStepClock() const { return _clock; }
    bool GetHeartbeatPending() const { return HeartbeatPending; }
    bool GetResultInfoOn() const { return _result_info_on; }

private:
    using Span = std::span<const std::uint8_t>;

    // receive buffering: bytes [_rx_pos, _rx_end) of _rx_buf are unread; the
    // buffer is compacted only when its tail has no room for a read.
    void _rx_fill();
    std::size_t _rx_available() const { return _rx_end - _rx_pos; }
    const std::uint8_t* _rx_data() const { return _rx_buf.data() + _rx_pos; }
    // The next `length` unread bytes, taken; valid until the next fill.
    Span _rx_take(std::size_t length);
    // The awaited message once all of it is buffered. The response clock runs
    // from the first wait of a state until a message is accepted, so a refused
    // one restarts nothing.
    std::optional<Span> _wait_message(std::size_t length);
    // Every accepted message is a sign of life of the unit.
    void _message_accepted();
    bool _rx_holds_message_start() const;
    // When the unit last sent bytes of a message the client recognised.
    std::int64_t _last_sign_of_life_ns() const;
    void _message_refused();
    bool _response_overdue();
    void _discarded_byte(std::uint8_t b);
    void _discard_summary(bool force);

    bool _manage_and_verify_connection_error();
    void _send_command_word(std::uint16_t word);
    void _send_list();

    // states
    void _step_connection();
    void _step_intro_received();
    void _step_idle();
    void _step_download_settings();
    void _step_download_prog();
    void _step_wait_confirm_upload();
    void _step_upload_settings();
    void _step_upload_prog();
    void _step_acquiring();
    void _step_reset_screw();
    void _step_reset_prg();
    void _step_tq_max_as_str();
    void _step_stats();
    void _step_result_info();
    void _manage_idle_messages();
    void _send_rtc();
    void _protocol_failure(const std::string& line);

    // parsers: decode into the client's records and return; the calling step
    // decides what a refusal means for the link.
    static std::uint16_t _command_word(Span msg);
    bool _parse_intro(Span msg);
    bool _parse_settings(Span msg);
    // The program's index when the message is one (its fields are taken only
    // for an index below 200), none otherwise.
    std::optional<int> _parse_program(Span msg);
    bool _parse_acq_start(Span msg);
    bool _parse_tq_max_as_str(Span msg);
    bool _parse_stats(Span msg);
    bool _parse_result_info(Span msg);

    // builders: false (and _encode_error set) when a stored value cannot be
    // carried by its wire field; ListTX is then not to be sent.
    bool _build_settings_upload();
    bool _build_program_upload(int idx);
    bool _upload_encodable();

    void _signal_reset_prg_from_unit() { ResetPrgFromUnit = true; }
    void _signal_reset_screw_from_unit() { ResetScrewFromUnit = true; }

    // Every time-out of one step reads the same time.
    StepClock _clock;

    std::string IpAddr;
    int Port;
    Iface_Tcp ZPC_Data;
    bool _connection_error = false;
    int _download_missing = 0;
    bool IsConnected = false;
    bool DisconnectReq = false;

    ZPC_ManageState_e State = ZPC_CLIENT_INIT;
    ZPC_ManageState_e PrevState = ZPC_CLIENT_INIT;
    ZPC_Command_e Command = ZPC_CMD_UNKNOWN;
    std::vector<std::uint8_t> ListTX;
    std::string _encode_error;

    SettingsData Settings;
    std::vector<PrgsData> ListPrgData;
    TableData Stats;
    AcqStartData AcqSData;

    int _prg_idx = 0;
    int IdxUploadProg = 0;
    int _upload_acked = 0;
    // Programs received in the current download, by index.
    std::vector<bool> _prgs_received;

    bool DataAvailableToWorker = false;
    bool UploadEnded = false;
    bool DenyUpload = false;
    bool TqLimitsAvailableToWorker = false;
    std::optional<TorqueTime> TorqueTimeTuple;
    bool TqMaxAsStrAvailable = false;
    std::string TqMaxAsStr;
    bool TableDataAvailableToWorker = false;
    bool ResetPrgFromUnit = false;
    bool ResetScrewFromUnit = false;

    std::vector<std::uint8_t> _rx_buf;
    std::size_t _rx_pos = 0;
    std::size_t _rx_end = 0;
    // The last accepted message, and the last byte received of any kind.
    std::int64_t _rx_life_ns;
    std::int64_t _rx_arrival_ns;
    std::optional<std::int64_t> _wait_start_ns;
    bool _step_waited = false;
    double _rx_wait_s = ZPC_RX_WAIT_S;
    // Console lines for discarded bytes: at most DISCARD_LINES_PER_S a second,
    // the rest counted in one summary line a second.
    std::int64_t _discard_window_ns = 0;
    int _discard_lines = 0;
    std::int64_t _discard_suppressed = 0;

    TimerSw TimerSwObj;
    bool HeartbeatPending = false;
    std::int64_t _heartbeat_sent_ns = 0;
    bool RtcSyncReq = false;
    bool _rtc_sync_awaiting_ack = false;
    bool _result_info_req = false;
    bool _result_info_on = false;
    bool _reset_stats_pending = false;
    // Monotonic seconds of the acquisition's first timed word; none until then.
    std::optional<double> _samples_start_time;
};
