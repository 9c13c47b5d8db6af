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

// Size codes of the field codec.
inline constexpr int UINT8_DATA = 1;
inline constexpr int UINT16_DATA = 2;
inline constexpr int UINT32_DATA = 4;
inline constexpr int BOOLEAN = 5;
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

class ZPC_ClientManage {
public:
    // One sample of the current step: raw torque (cNm x 1000, never negative)
    // and seconds since the acquisition's first timed word.
    using TorqueTime = std::pair<std::int64_t, double>;

    // The address may also be given later with SetIpAddress (and the port
    // with SetPort) before ZPC_CMD_START_CONNECTION. Every time-out reads clock.
    explicit ZPC_ClientManage(std::string IpAddr = {}, int Port = ZPC_DEFAULT_PORT,
                              const Clock& clock = SystemClock());
    ~ZPC_ClientManage();
    ZPC_ClientManage(const ZPC_ClientManage&) = delete;
    ZPC_ClientManage& operator=(const ZPC_ClientManage&) = delete;

    // --- link ---
    void SetIpAddress(const std::string& IpAddress) { IpAddr = IpAddress; }
    void SetPort(int port) { Port = port; }
    // ZPC_CMD_START_CONNECTION, ZPC_CMD_DOWNLOAD_REQ or ZPC_CMD_UPLOAD_REQ. A
    // transfer asked for outside the idle state waits until the client is idle.
    void SetCommand(ZPC_Command_e cmd) { Command = cmd; }
    // One step of the state machine. Waits only inside the transport: up to
    // 5 s to connect, 0.1 s to send, 20 ms to read.
    void Manage();
    ZPC_ManageState_e GetStateZPCClientManage() const { return State; }
    bool GetConnectState() const { return IsConnected; }
    bool GetConnectionError() const { return _connection_error; }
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
    int GetPrgIdx() const { return _PrgIdx; }

    // --- read-only views for diagnostics and tests ---
    ZPC_ManageState_e GetPrevState() const { return PrevState; }
    ZPC_Command_e GetCommand() const { return Command; }
    bool GetDisconnectReq() const { return DisconnectReq; }
    int GetIdxUploadProg() const { return IdxUploadProg; }
    std::size_t GetRxBuffered() const { return _RxBuf.size(); }
    bool GetHeartbeatPending() const { return HeartbeatPending; }
    bool GetResultInfoOn() const { return _ResultInfoOn; }

private:
    // receive buffering
    void _RxFill(double Timeout_s = ZPC_RX_WAIT_S);
    std::vector<std::uint8_t> _RxTake(std::size_t Length);
    std::optional<std::vector<std::uint8_t>> _WaitMessage(std::size_t Length);

    bool _ManageAndVerifyConnectionError();
    void _SendCommandWord(std::uint16_t word);
    void _SendList();

    // states
    void _StepConnection();
    void _StepIntroReceived();
    void _StepIdle();
    void _StepDownloadSettings();
    void _StepDownloadProg();
    void _StepWaitConfirmUpload();
    void _StepUploadSettings();
    void _StepUploadProg();
    void _StepAcquiring();
    void _StepResetScrew();
    void _StepResetPrg();
    void _StepTqMaxAsStr();
    void _StepStats();
    void _StepResultInfo();
    void _ManageIdleMessages();
    void _SendRtc();
    void _ProtocolFailure(const std::string& line);

    // field codec
    bool _FromDataToList(std::int64_t value, int SizeData);
    void _FromStringToList(const std::string& str, int strSize);
    std::size_t _FromListToData(const std::vector<std::uint8_t>& List, std::size_t IdxStart, int SizeData,
                                bool sign = false);
    std::size_t _FromListToStr(const std::vector<std::uint8_t>& List, std::size_t IdxStart, int SizeData);

    // parsers
    bool _ParseReceivedIntro(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedSettings(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedProgram(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedAcqSData(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedTqMaxAsStr(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedStats(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);
    bool _ParseReceivedResultInfo(const std::vector<std::uint8_t>& list_rx, std::size_t sum_idx = 0);

    // builders: false (and _EncodeError set) when a stored value cannot be
    // carried by its wire field; ListTX is then not to be sent.
    bool _BuildSettingsUpload();
    bool _BuildProgramUpload(int idx);
    bool _UploadEncodable();
    bool _EncodeNumber(const DataBlock& rec, int id, int SizeData, bool scaled);
    bool _EncodeText(const DataBlock& rec, int id);

    void _SignalResetPrgFromUnit() { ResetPrgFromUnit = true; }
    void _SignalResetScrewFromUnit() { ResetScrewFromUnit = true; }

    const Clock& _clock;

    std::string IpAddr;
    int Port;
    Iface_Tcp ZPC_Data;
    bool _connection_error = false;
    bool IsConnected = false;
    bool DisconnectReq = false;

    ZPC_ManageState_e State = ZPC_CLIENT_INIT;
    ZPC_ManageState_e PrevState = ZPC_CLIENT_INIT;
    ZPC_Command_e Command = ZPC_CMD_UNKNOWN;
    std::vector<std::uint8_t> ListTX;
    // Last value handled by the codec: an unsigned word or a signed number.
    std::int64_t Data = 0;
    std::vector<std::uint8_t> DataBytes;
    std::string _EncodeError;

    SettingsData Settings;
    std::vector<PrgsData> ListPrgData;
    TableData Stats;
    AcqStartData AcqSData;

    int _PrgIdx = 0;
    int IdxUploadProg = 0;
    // Programs received in the current download, by index.
    std::vector<bool> _PrgsReceived;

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

    std::vector<std::uint8_t> _RxBuf;
    std::int64_t _RxLastNs;
    std::optional<std::int64_t> _WaitStartNs;

    TimerSw TimerSwObj;
    bool HeartbeatPending = false;
    std::int64_t _HeartbeatSentNs = 0;
    bool RtcSyncReq = false;
    bool _RtcSyncAwaitingAck = false;
    bool _ResultInfoReq = false;
    bool _ResultInfoOn = false;
    bool _ResetStatsPending = false;
    // Monotonic seconds of the acquisition's first timed word; none until then.
    std::optional<double> _samples_start_time;
};
