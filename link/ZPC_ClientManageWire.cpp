// The client's field codec, the parsers of the unit's messages and the
// builders of the upload messages.
#include <cmath>
#include <iostream>
#include <variant>

#include "link/ZPC_ClientManage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored number as the integer its wire field carries. Reals are accepted
// only when whole, except in the fields the record keeps scaled by their
// multiplier: those are rounded to the nearest integer, so a typed 0.57 Nm
// stored as 5699.999... goes out as 5700, the same as in a configuration file.
bool WireInteger(const FieldValue& v, bool scaled, std::int64_t& out) {
    if (const bool* b = std::get_if<bool>(&v)) {
        out = *b ? 1 : 0;
        return true;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
        out = *i;
        return true;
    }
    if (const double* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) return false;
        const double whole = scaled ? std::round(*d) : *d;
        if (!scaled && std::trunc(whole) != whole) return false;
        if (whole < -9.0e18 || whole > 9.0e18) return false;
        out = static_cast<std::int64_t>(whole);
        return true;
    }
    return false;
}

// A flag goes out true only for true itself or the number 1.
bool WireFlag(const FieldValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return *i == 1;
    if (const double* d = std::get_if<double>(&v)) return *d == 1.0;
    return false;
}

// The unit's peak-torque text as printable ASCII: the backslash, the quote
// chosen for the text, control bytes and bytes from 0x7F up are escaped.
std::string EscapePeakText(const Bytes& kept) {
    bool has_single = false, has_double = false;
    for (auto b : kept) {
        has_single |= b == 0x27;
        has_double |= b == 0x22;
    }
    const std::uint8_t quote = (has_single && !has_double) ? 0x22 : 0x27;
    static const char hexdig[] = "0123456789abcdef";
    std::string out;
    for (auto b : kept) {
        if (b == 0x5C || b == quote) {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == 0x09) {
            out += "\\t";
        } else if (b == 0x0A) {
            out += "\\n";
        } else if (b == 0x0D) {
            out += "\\r";
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += hexdig[b >> 4];
            out += hexdig[b & 0x0F];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------ codec

bool ZPC_ClientManage::_FromDataToList(std::int64_t value, int SizeData) {
    Data = value;
    if (SizeData == BOOLEAN) {
        ListTX.push_back(value == 1 ? BOOLEAN_TRUE : 0x00);
        return true;
    }
    if (SizeData != UINT8_DATA && SizeData != UINT16_DATA && SizeData != UINT32_DATA) return false;
    if (value < 0 || value >= (std::int64_t{1} << (8 * SizeData))) return false;
    for (int i = 0; i < SizeData; ++i) ListTX.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return true;
}

void ZPC_ClientManage::_FromStringToList(const std::string& str, int strSize) {
    for (int i = 0; i < strSize; ++i)
        ListTX.push_back(static_cast<std::size_t>(i) < str.size() ? static_cast<std::uint8_t>(str[i]) : 0x00);
}

std::size_t ZPC_ClientManage::_FromListToData(const Bytes& List, std::size_t IdxStart, int SizeData, bool sign) {
    if (SizeData == BOOLEAN) {
        Data = (IdxStart < List.size() && List[IdxStart] == BOOLEAN_TRUE) ? 1 : 0;
        return IdxStart + UINT8_DATA;
    }
    std::uint64_t v = 0;
    int present = 0;
    for (int i = 0; i < SizeData && IdxStart + static_cast<std::size_t>(i) < List.size(); ++i, ++present)
        v |= static_cast<std::uint64_t>(List[IdxStart + static_cast<std::size_t>(i)]) << (8 * i);
    if (sign && present == UINT32_DATA && SizeData == UINT32_DATA)
        Data = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    else
        Data = static_cast<std::int64_t>(v);
    return IdxStart + static_cast<std::size_t>(SizeData);
}

std::size_t ZPC_ClientManage::_FromListToStr(const Bytes& List, std::size_t IdxStart, int SizeData) {
    const std::size_t end = std::min(List.size(), IdxStart + static_cast<std::size_t>(SizeData));
    DataBytes.assign(List.begin() + static_cast<std::ptrdiff_t>(std::min(IdxStart, end)),
                     List.begin() + static_cast<std::ptrdiff_t>(end));
    return IdxStart + static_cast<std::size_t>(SizeData);
}

// ------------------------------------------------------------------ parsers

#define ZPC_NUM(rec, id, size)                       \
    do {                                             \
        idx = _FromListToData(list_rx, idx, (size)); \
        (rec).set_datafield_value((id), Data);       \
    } while (0)
#define ZPC_FLAG(rec, id)                              \
    do {                                               \
        idx = _FromListToData(list_rx, idx, BOOLEAN);  \
        (rec).set_datafield_value((id), Data == 1);    \
    } while (0)
#define ZPC_TEXT(rec, id, size)                        \
    do {                                               \
        idx = _FromListToStr(list_rx, idx, (size));    \
        (rec).set_datafield_value((id), DataBytes);    \
    } while (0)

bool ZPC_ClientManage::_ParseReceivedIntro(const Bytes& list_rx, std::size_t sum_idx) {
    if (_ManageAndVerifyConnectionError()) return false;
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_INTRO) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_POS_RESP) return false;
    SettingsData& s = Settings;
    ZPC_TEXT(s, s.id_unit_fwversion, MACHINE_VALUES_FWVERSION_SIZE);
    ZPC_NUM(s, s.id_td_encpulses, UINT16_DATA);
    ZPC_NUM(s, s.id_td_mintq, UINT32_DATA);
    ZPC_NUM(s, s.id_td_maxtq, UINT32_DATA);
    ZPC_NUM(s, s.id_td_errcycles, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_AD_0, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_Tq_0, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_AD_1, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_Tq_1, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_AD_2, UINT32_DATA);
    ZPC_NUM(s, s.id_td_fatc_Tq_2, UINT32_DATA);
    ZPC_TEXT(s, s.id_td_modelstring, MACHINE_VALUES_TDMODEL_SIZE);
    ZPC_TEXT(s, s.id_td_serial, MACHINE_VALUES_TDSN_SIZE);
    ZPC_TEXT(s, s.id_td_fwversion, MACHINE_VALUES_TDFWVERS_SIZE);
    return true;
}

bool ZPC_ClientManage::_ParseReceivedSettings(const Bytes& list_rx, std::size_t sum_idx) {
    if (_ManageAndVerifyConnectionError()) return false;
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_SETTINGS) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_START_MEX) return false;
    SettingsData& s = Settings;
    ZPC_NUM(s, s.id_unit, UINT32_DATA);
    ZPC_NUM(s, s.id_language, UINT32_DATA);
    ZPC_NUM(s, s.id_resettype, UINT32_DATA);
    ZPC_NUM(s, s.id_barcode_mode, UINT32_DATA);
    ZPC_NUM(s, s.id_passcode, UINT32_DATA);
    ZPC_FLAG(s, s.id_tqmode);
    ZPC_FLAG(s, s.id_showstats);
    ZPC_FLAG(s, s.id_passcode_on);
    ZPC_NUM(s, s.id_prgcurr, UINT32_DATA);
    ZPC_FLAG(s, s.id_blockonusbmissing);
    ZPC_FLAG(s, s.id_dockenable_on);
    return true;
}

bool ZPC_ClientManage::_ParseReceivedProgram(const Bytes& list_rx, std::size_t sum_idx) {
    if (_ManageAndVerifyConnectionError()) return false;
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_PROGRAM) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_START_MEX) return false;
    idx = _FromListToData(list_rx, idx, UINT16_DATA);
    if (Data < 0 || Data >= MACHINE_VALUES_PRGS_NUMBER || static_cast<std::size_t>(Data) >= ListPrgData.size()) {
        std::cout << "ZPC: program index " << Data << " out of range" << std::endl;
        return false;
    }
    _PrgIdx = static_cast<int>(Data);
    PrgsData& p = ListPrgData[static_cast<std::size_t>(_PrgIdx)];
    ZPC_NUM(p, p.id_tqtarg, UINT32_DATA);
    ZPC_NUM(p, p.id_tqmin, UINT32_DATA);
    ZPC_NUM(p, p.id_tqmax, UINT32_DATA);
    ZPC_NUM(p, p.id_tol, UINT16_DATA);
    ZPC_NUM(p, p.id_mode, UINT16_DATA);
    ZPC_NUM(p, p.id_screws, UINT16_DATA);
    ZPC_NUM(p, p.id_clear_after_s, UINT16_DATA);
    ZPC_NUM(p, p.id_lowpass_freq, UINT16_DATA);
    ZPC_NUM(p, p.id_trigger_lvl, UINT32_DATA);
    ZPC_NUM(p, p.id_trigger_delay, UINT16_DATA);
    ZPC_NUM(p, p.id_trigger_speed, UINT16_DATA);
    ZPC_NUM(p, p.id_trigger_mode, UINT8_DATA);
    ZPC_FLAG(p, p.id_clear_after_s_on);
    ZPC_FLAG(p, p.id_lowpass_on);
    ZPC_TEXT(p, p.id_descr, MACHINE_VALUES_PRGDESCR_SIZE);
    ZPC_TEXT(p, p.id_barcode, MACHINE_VALUES_PRGBARCODE_SIZE);
    ZPC_NUM(p, p.id_dock, UINT8_DATA);
    ZPC_NUM(p, p.id_substitute_units, UINT8_DATA);
    ZPC_FLAG(p, p.id_auto_trigger);
    return true;
}

bool ZPC_ClientManage::_ParseReceivedAcqSData(const Bytes& list_rx, std::size_t sum_idx) {
    if (_ManageAndVerifyConnectionError()) return false;
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_ACQ_START) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_START_ACQUIRING) return false;
    AcqStartData& a = AcqSData;
    ZPC_NUM(a, a.id_max, UINT32_DATA);
    ZPC_NUM(a, a.id_min, UINT32_DATA);
    ZPC_NUM(a, a.id_target, UINT32_DATA);
    ZPC_NUM(a, a.id_tol, UINT32_DATA);
    ZPC_NUM(a, a.id_screws, UINT16_DATA);
    ZPC_NUM(a, a.id_prgcurr, UINT32_DATA);
    ZPC_NUM(a, a.id_unit, UINT32_DATA);
    ZPC_NUM(a, a.id_peak_or_track, UINT16_DATA);
    ZPC_NUM(a, a.id_ttm_onoff, UINT8_DATA);
    ZPC_NUM(a, a.id_trg_delay, UINT16_DATA);
    return true;
}

bool ZPC_ClientManage::_ParseReceivedTqMaxAsStr(const Bytes& list_rx, std::size_t sum_idx) {
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_TQMAX) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_TQMAX_AS_STR) return false;
    _FromListToStr(list_rx, idx, static_cast<int>(ZPC_MSG_LEN_TQMAX - ZPC_COMMAND_LENGTH));
    Bytes kept;
    for (auto b : DataBytes) {
        if (b == 0) break;
        kept.push_back(b);
    }
    TqMaxAsStr = EscapePeakText(kept);
    std::cout << "TqMaxStr: " << TqMaxAsStr << std::endl;
    return true;
}

bool ZPC_ClientManage::_ParseReceivedStats(const Bytes& list_rx, std::size_t sum_idx) {
    if (_ManageAndVerifyConnectionError()) return false;
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_STATS) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_START_MEX) return false;
    TableData& t = Stats;
    ZPC_NUM(t, t.id_avg, UINT32_DATA);
    ZPC_NUM(t, t.id_cm, UINT32_DATA);
    idx = _FromListToData(list_rx, idx, UINT32_DATA, true);
    t.set_datafield_value(t.id_cmk, Data);
    ZPC_NUM(t, t.id_std, UINT32_DATA);
    ZPC_NUM(t, t.id_lsl, UINT32_DATA);
    ZPC_NUM(t, t.id_usl, UINT32_DATA);
    ZPC_NUM(t, t.id_spread, UINT32_DATA);
    ZPC_NUM(t, t.id_min, UINT32_DATA);
    ZPC_NUM(t, t.id_max, UINT32_DATA);
    ZPC_NUM(t, t.id_prgcurr, UINT32_DATA);
    ZPC_NUM(t, t.id_target, UINT32_DATA);
    ZPC_NUM(t, t.id_actual, UINT32_DATA);
    ZPC_NUM(t, t.id_unit, UINT32_DATA);
    ZPC_NUM(t, t.id_tol, UINT16_DATA);
    ZPC_NUM(t, t.id_screws, UINT16_DATA);
    ZPC_NUM(t, t.id_mode, UINT16_DATA);
    ZPC_NUM(t, t.id_ok, UINT8_DATA);
    ZPC_NUM(t, t.id_nok, UINT8_DATA);
    ZPC_FLAG(t, t.id_result);
    return true;
}

bool ZPC_ClientManage::_ParseReceivedResultInfo(const Bytes& list_rx, std::size_t sum_idx) {
    if (list_rx.size() < sum_idx + ZPC_MSG_LEN_RESULT_INFO) return false;
    std::size_t idx = _FromListToData(list_rx, sum_idx, UINT16_DATA);
    if (Data != ZPC_CMD_RESULT_INFO) {
        std::cout << "ZPC: result info expected, command " << Data << " received" << std::endl;
        return false;
    }
    TableData& t = Stats;
    ZPC_TEXT(t, t.id_prg_descr, MACHINE_VALUES_PRGDESCR_SIZE);
    ZPC_TEXT(t, t.id_barcode_sn, MACHINE_VALUES_SNBARCODE_SIZE);
    return true;
}

#undef ZPC_NUM
#undef ZPC_FLAG
#undef ZPC_TEXT

// ------------------------------------------------------------------ builders

bool ZPC_ClientManage::_EncodeNumber(const DataBlock& rec, int id, int SizeData, bool scaled) {
    const FieldValue v = rec.get_datafield_value(id);
    if (SizeData == BOOLEAN) return _FromDataToList(WireFlag(v) ? 1 : 0, BOOLEAN);
    std::int64_t n = 0;
    if (!WireInteger(v, scaled, n) || !_FromDataToList(n, SizeData)) {
        _EncodeError = "the value of '" + rec.field_array[static_cast<std::size_t>(id)].description +
                       "' cannot be sent to the unit";
        return false;
    }
    return true;
}

bool ZPC_ClientManage::_EncodeText(const DataBlock& rec, int id) {
    const FieldValue v = rec.get_datafield_value(id);
    const int size = rec.get_datafield_size(id);
    if (const std::string* s = std::get_if<std::string>(&v)) {
        _FromStringToList(*s, size);
        return true;
    }
    if (const Bytes* b = std::get_if<Bytes>(&v)) {
        std::string s;
        for (auto c : *b) {
            if (c == 0) break;
            s += static_cast<char>(c);
        }
        _FromStringToList(s, size);
        return true;
    }
    _EncodeError = "the text of '" + rec.field_array[static_cast<std::size_t>(id)].description +
                   "' cannot be sent to the unit";
    return false;
}

bool ZPC_ClientManage::_BuildSettingsUpload() {
    ListTX.clear();
    const SettingsData& s = Settings;
    const bool ok = _EncodeNumber(s, s.id_unit, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_language, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_resettype, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_barcode_mode, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_passcode, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_tqmode, BOOLEAN, false) &&
                    _EncodeNumber(s, s.id_showstats, BOOLEAN, false) &&
                    _EncodeNumber(s, s.id_passcode_on, BOOLEAN, false) &&
                    _EncodeNumber(s, s.id_prgcurr, UINT32_DATA, false) &&
                    _EncodeNumber(s, s.id_blockonusbmissing, BOOLEAN, false) &&
                    _EncodeNumber(s, s.id_dockenable_on, BOOLEAN, false);
    if (!ok) ListTX.clear();
    return ok;
}

bool ZPC_ClientManage::_BuildProgramUpload(int index) {
    ListTX.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= ListPrgData.size()) {
        _EncodeError = "program " + std::to_string(index) + " does not exist";
        return false;
    }
    const PrgsData& p = ListPrgData[static_cast<std::size_t>(index)];
    const bool ok = _FromDataToList(index, UINT16_DATA) && _EncodeNumber(p, p.id_tqtarg, UINT32_DATA, true) &&
                    _EncodeNumber(p, p.id_tqmin, UINT32_DATA, true) &&
                    _EncodeNumber(p, p.id_tqmax, UINT32_DATA, true) &&
                    _EncodeNumber(p, p.id_tol, UINT16_DATA, false) &&
                    _EncodeNumber(p, p.id_mode, UINT16_DATA, false) &&
                    _EncodeNumber(p, p.id_screws, UINT16_DATA, false) &&
                    _EncodeNumber(p, p.id_clear_after_s, UINT16_DATA, true) &&
                    _EncodeNumber(p, p.id_lowpass_freq, UINT16_DATA, false) &&
                    _EncodeNumber(p, p.id_trigger_lvl, UINT32_DATA, true) &&
                    _EncodeNumber(p, p.id_trigger_delay, UINT16_DATA, true) &&
                    _EncodeNumber(p, p.id_trigger_speed, UINT16_DATA, false) &&
                    _EncodeNumber(p, p.id_trigger_mode, UINT8_DATA, false) &&
                    _EncodeNumber(p, p.id_clear_after_s_on, BOOLEAN, false) &&
                    _EncodeNumber(p, p.id_lowpass_on, BOOLEAN, false) && _EncodeText(p, p.id_descr) &&
                    _EncodeText(p, p.id_barcode) && _EncodeNumber(p, p.id_dock, UINT8_DATA, false) &&
                    _EncodeNumber(p, p.id_substitute_units, UINT8_DATA, false) &&
                    _EncodeNumber(p, p.id_auto_trigger, BOOLEAN, false);
    if (!ok) {
        _EncodeError = "program " + std::to_string(index + 1) + ": " + _EncodeError;
        ListTX.clear();
    }
    return ok;
}

bool ZPC_ClientManage::_UploadEncodable() {
    bool ok = _BuildSettingsUpload();
    for (int i = 0; ok && i < MACHINE_VALUES_PRGS_NUMBER; ++i) ok = _BuildProgramUpload(i);
    ListTX.clear();
    return ok;
}
