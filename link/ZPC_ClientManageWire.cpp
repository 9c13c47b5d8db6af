// The client's wire codec: one layout per message drives both the decoding of
// what the unit sends and the encoding of what the client uploads. Each layout
// names the record's fields in wire order; a field's kind (flag, text, number)
// and, unless the layout says otherwise, its width come from the record's own
// field table, and numbers go out under the same rule as in the files.
#include <iostream>
#include <variant>

#include "link/ZPC_ClientManage.h"

namespace {

using Span = std::span<const std::uint8_t>;

// The index of a field is a member of the record, so a layout can only name that member and the
// codec reads the index at run time with `rec.*f.id`. This keeps the tables constexpr.
template <class Record>
struct WireField {
    int Record::*id;
    int width = 0;  // 0: the field's own width
    // Read by decode alone. Without it the bytes FF FF FF FF give 4294967295, with it -1.
    bool sign = false;  // a signed 32-bit number
};

// Wire layouts after the command word (and, for a program, after its index).
using S = SettingsData;
// The position in the list is the only thing that sets a field's offset. Adding, dropping or
// moving an entry shifts every field after it, so the matching message length must be kept in
// step.
constexpr WireField<S> INTRO_LAYOUT[] = {
    {&S::id_unit_fwversion}, {&S::id_td_encpulses}, {&S::id_td_mintq},     {&S::id_td_maxtq},
    {&S::id_td_errcycles},   {&S::id_td_fatc_AD_0}, {&S::id_td_fatc_Tq_0}, {&S::id_td_fatc_AD_1},
    {&S::id_td_fatc_Tq_1},   {&S::id_td_fatc_AD_2}, {&S::id_td_fatc_Tq_2}, {&S::id_td_modelstring},
    {&S::id_td_serial},      {&S::id_td_fwversion},
};
// Used in both directions: _parse_settings reads with it and _build_settings_upload writes with
// it, so a change here alters both.
constexpr WireField<S> SETTINGS_LAYOUT[] = {
    {&S::id_unit},       {&S::id_language},   {&S::id_resettype},     {&S::id_barcode_mode},
    {&S::id_passcode},   {&S::id_tqmode},     {&S::id_showstats},     {&S::id_passcode_on},
    {&S::id_prgcurr},    {&S::id_blockonusbmissing}, {&S::id_dockenable_on},
};
using P = PrgsData;
constexpr WireField<P> PROGRAM_LAYOUT[] = {
    {&P::id_tqtarg},        {&P::id_tqmin},         {&P::id_tqmax},         {&P::id_tol},
    {&P::id_mode},          {&P::id_screws},        {&P::id_clear_after_s}, {&P::id_lowpass_freq},
    {&P::id_trigger_lvl},   {&P::id_trigger_delay}, {&P::id_trigger_speed}, {&P::id_trigger_mode},
    {&P::id_clear_after_s_on}, {&P::id_lowpass_on}, {&P::id_descr},         {&P::id_barcode},
    {&P::id_dock},          {&P::id_substitute_units}, {&P::id_auto_trigger},
};
using A = AcqStartData;
constexpr WireField<A> ACQ_START_LAYOUT[] = {
    {&A::id_max},    {&A::id_min},  {&A::id_target},         {&A::id_tol},         {&A::id_screws},
    {&A::id_prgcurr}, {&A::id_unit}, {&A::id_peak_or_track}, {&A::id_ttm_onoff},   {&A::id_trg_delay},
};
using T = TableData;
// The explicit widths of 4 override the record's own table for these three fields. Without them
// the fields behind each would be read from the wrong offset wherever the table's size differs.
constexpr WireField<T> STATS_LAYOUT[] = {
    {&T::id_avg},        {&T::id_cm},      {&T::id_cmk, 4, true}, {&T::id_std},    {&T::id_lsl},
    {&T::id_usl},        {&T::id_spread},  {&T::id_min},          {&T::id_max},    {&T::id_prgcurr, 4},
    {&T::id_target},     {&T::id_actual},  {&T::id_unit, 4},      {&T::id_tol},    {&T::id_screws},
    {&T::id_mode},       {&T::id_ok},      {&T::id_nok},          {&T::id_result},
};
constexpr WireField<T> RESULT_INFO_LAYOUT[] = {{&T::id_prg_descr}, {&T::id_barcode_sn}};

// Kinds and widths come from a default record, not from the record at hand:
// a record that arrived from elsewhere may have had a field resized.
template <class Record>
const Record& prototype() {
    // One instance per record type, built on first use and shared by all later calls.
    static const Record rec;
    return rec;
}

// The record argument is ignored, and widths come from the layout or the default record. A flag
// without an explicit width counts as one byte whatever size its table gives.
template <class Record>
std::size_t width_of(const Record&, const WireField<Record>& f) {
    if (f.width > 0) return static_cast<std::size_t>(f.width);
    const Record& proto = prototype<Record>();
    const int id = proto.*f.id;
    return proto.get_datafield_type(id) == FieldType_e::BOOLEAN ? 1
                                                                 : static_cast<std::size_t>(proto.get_datafield_size(id));
}


// The parsers cut their payload to this sum. subspan does not check bounds, so each message length
// constant must cover the command word plus this size, and for a program the two index bytes as
// well.
template <class Record, std::size_t N>
std::size_t layout_size(const Record& rec, const WireField<Record> (&layout)[N]) {
    std::size_t n = 0;
    for (const auto& f : layout) n += width_of(rec, f);
    return n;
}

// Decodes `bytes` (exactly the layout's size) into rec.
template <class Record, std::size_t N>
void decode(Record& rec, const WireField<Record> (&layout)[N], Span bytes) {
    std::size_t idx = 0;
    for (const auto& f : layout) {
        const int id = rec.*f.id;
        const std::size_t w = width_of(rec, f);
        const Span field = bytes.subspan(idx, w);
        // Moved on before the switch, so every kind of field advances by its full width.
        idx += w;
        switch (prototype<Record>().get_datafield_type(id)) {
            case FieldType_e::BOOLEAN:
                // Exactly BOOLEAN_TRUE reads as true; any other byte, not just zero, reads as
                // false.
                rec.set_datafield_value(id, field[0] == BOOLEAN_TRUE);
                break;
            case FieldType_e::STRING:
                // The full width is stored, including zero padding and whatever follows the first
                // zero.
                rec.set_datafield_value(id, Bytes(field.begin(), field.end()));
                break;
            default: {
                std::int64_t v = bytes_to_uint_le(field);
                // Going through 32 bits restores the sign: FE FF FF FF arrives as 4294967294 and
                // becomes -2. It needs a four-byte field, since a two-byte FF FF would stay 65535.
                if (f.sign) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
                rec.set_datafield_value(id, v);
                break;
            }
        }
    }
}

// A flag goes out true only for true itself or the number 1.
bool wire_flag(const FieldValue& v) {
    // get_if matches the held type exactly, so each kind is tested apart. The number 2 and any
    // text, even "1", go out as false.
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return *i == 1;
    if (const double* d = std::get_if<double>(&v)) return *d == 1.0;
    return false;
}

// Encodes rec after `out`; false (with the reason in `error`) when a value
// cannot be carried by its field, out then holding a part of the message.
template <class Record, std::size_t N>
bool encode(const Record& rec, const WireField<Record> (&layout)[N], Bytes& out, std::string& error) {
    for (const auto& f : layout) {
        const int id = rec.*f.id;
        const std::size_t w = width_of(rec, f);
        // Held in a local for the whole step because `text` below points into it.
        const FieldValue v = rec.get_datafield_value(id);
        const std::string& name = rec.field_array[static_cast<std::size_t>(id)].description;
        switch (prototype<Record>().get_datafield_type(id)) {
            case FieldType_e::BOOLEAN:
                out.push_back(wire_flag(v) ? BOOLEAN_TRUE : 0x00);
                break;
            case FieldType_e::STRING: {
                // A byte string reads back as its text up to the first zero.
                const auto* text = std::get_if<std::string>(&v);
                if (text == nullptr) {
                    error = "the text of '" + name + "' cannot be sent to the unit";
                    return false;
                }
                // Short text is padded with zeros and long text is cut. With a width of 4, "AB"
                // goes out as 41 42 00 00 and "ABCDE" as 41 42 43 44, with no closing zero.
                for (std::size_t i = 0; i < w; ++i)
                    out.push_back(i < text->size() ? static_cast<std::uint8_t>((*text)[i]) : 0x00);
                break;
            }
            default:
                try {
                    // A value that cannot be converted throws, which becomes a false return, so
                    // callers need to handle only one kind of failure.
                    append_uint_le(out, field_value_to_uint(v, static_cast<int>(w)), static_cast<int>(w));
                } catch (const std::exception&) {
                    error = "the value of '" + name + "' cannot be sent to the unit";
                    return false;
                }
                break;
        }
    }
    return true;
}

// The unit's peak-torque text as printable ASCII: the backslash, the quote
// chosen for the text, control bytes and bytes from 0x7F up are escaped.
std::string escape_peak_text(Span kept) {
    // The quote depends on the whole text, hence a pass of its own before any escaping. Text with
    // only single quotes picks the double quote and leaves them bare; with both kinds present, the
    // single quote is picked and escaped. The surrounding quotes are not added to the result.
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
            // Two lowercase hex digits, high half first: 0x1B becomes \x1b and 0xFF becomes \xff.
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

// Needs at least ZPC_COMMAND_LENGTH bytes, which first() does not check. The parsers therefore
// test the size on the left of their ||, so a short message never gets here.
std::uint16_t ZPC_ClientManage::_command_word(Span msg) {
    return static_cast<std::uint16_t>(bytes_to_uint_le(msg.first(ZPC_COMMAND_LENGTH)));
}

// ------------------------------------------------------------------ parsers

bool ZPC_ClientManage::_parse_intro(Span msg) {
    // The length is a minimum: extra bytes at the end are ignored. A rejected message leaves
    // Settings as it was.
    if (msg.size() < ZPC_MSG_LEN_INTRO || _command_word(msg) != ZPC_CMD_POS_RESP) return false;
    decode(Settings, INTRO_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH, layout_size(Settings, INTRO_LAYOUT)));
    return true;
}

bool ZPC_ClientManage::_parse_settings(Span msg) {
    // Settings, program and statistics messages all carry this same command word, so it cannot
    // tell them apart. The caller must know which reply it is waiting for and pick the parser.
    if (msg.size() < ZPC_MSG_LEN_SETTINGS || _command_word(msg) != ZPC_CMD_START_MEX) return false;
    decode(Settings, SETTINGS_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH, layout_size(Settings, SETTINGS_LAYOUT)));
    return true;
}

// An empty result means the message is not a program. An index alone does not prove that anything
// was stored, because one outside the list is returned too, with its payload skipped.
std::optional<int> ZPC_ClientManage::_parse_program(Span msg) {
    if (msg.size() < ZPC_MSG_LEN_PROGRAM || _command_word(msg) != ZPC_CMD_START_MEX) return std::nullopt;
    const std::int64_t index = bytes_to_uint_le(msg.subspan(ZPC_COMMAND_LENGTH, 2));
    if (index >= MACHINE_VALUES_PRGS_NUMBER || static_cast<std::size_t>(index) >= ListPrgData.size())
        return static_cast<int>(index);
    PrgsData& p = ListPrgData[static_cast<std::size_t>(index)];
    decode(p, PROGRAM_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH + 2, layout_size(p, PROGRAM_LAYOUT)));
    return static_cast<int>(index);
}

bool ZPC_ClientManage::_parse_acq_start(Span msg) {
    if (msg.size() < ZPC_MSG_LEN_ACQ_START || _command_word(msg) != ZPC_CMD_START_ACQUIRING) return false;
    decode(AcqSData, ACQ_START_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH, layout_size(AcqSData, ACQ_START_LAYOUT)));
    return true;
}

bool ZPC_ClientManage::_parse_tq_max_as_str(Span msg) {
    if (msg.size() < ZPC_MSG_LEN_TQMAX || _command_word(msg) != ZPC_CMD_TQMAX_AS_STR) return false;
    Span text = msg.subspan(ZPC_COMMAND_LENGTH, ZPC_MSG_LEN_TQMAX - ZPC_COMMAND_LENGTH);
    // Stops at the first zero or at the end of the field, so text that fills the field needs no
    // terminator.
    std::size_t n = 0;
    while (n < text.size() && text[n] != 0) ++n;
    TqMaxAsStr = escape_peak_text(text.first(n));
    return true;
}

bool ZPC_ClientManage::_parse_stats(Span msg) {
    if (msg.size() < ZPC_MSG_LEN_STATS || _command_word(msg) != ZPC_CMD_START_MEX) return false;
    decode(Stats, STATS_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH, layout_size(Stats, STATS_LAYOUT)));
    return true;
}

bool ZPC_ClientManage::_parse_result_info(Span msg) {
    if (msg.size() < ZPC_MSG_LEN_RESULT_INFO || _command_word(msg) != ZPC_CMD_RESULT_INFO) return false;
    // Goes into the same record as _parse_stats but writes just the description and barcode fields
    // of this layout, leaving the others as they stand.
    decode(Stats, RESULT_INFO_LAYOUT, msg.subspan(ZPC_COMMAND_LENGTH, layout_size(Stats, RESULT_INFO_LAYOUT)));
    return true;
}

// ------------------------------------------------------------------ builders

bool ZPC_ClientManage::_build_settings_upload() {
    // ListTX receives the payload without a command word. It is emptied again on failure so that
    // half a message cannot be taken for a whole one. _encode_error is not reset on success and
    // means something only after false.
    ListTX.clear();
    const bool ok = encode(Settings, SETTINGS_LAYOUT, ListTX, _encode_error);
    if (!ok) ListTX.clear();
    return ok;
}

bool ZPC_ClientManage::_build_program_upload(int index) {
    ListTX.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= ListPrgData.size()) {
        _encode_error = "program " + std::to_string(index) + " does not exist";
        return false;
    }
    // The two index bytes come first, in the place where _parse_program looks for them.
    append_uint_le(ListTX, static_cast<std::uint64_t>(index), 2);
    const bool ok = encode(ListPrgData[static_cast<std::size_t>(index)], PROGRAM_LAYOUT, ListTX, _encode_error);
    if (!ok) {
        // Counted from one in this message: a bad value at index 0 is reported under "program 1".
        _encode_error = "program " + std::to_string(index + 1) + ": " + _encode_error;
        ListTX.clear();
    }
    return ok;
}

// A trial run that builds every message and throws the bytes away, so a bad value shows up before
// anything is sent. It stops at the first failure, whose reason stays in _encode_error. A list
// with fewer than MACHINE_VALUES_PRGS_NUMBER programs fails as well. Any payload already in ListTX
// is lost, so call this before building one.
bool ZPC_ClientManage::_upload_encodable() {
    bool ok = _build_settings_upload();
    for (int i = 0; ok && i < MACHINE_VALUES_PRGS_NUMBER; ++i) ok = _build_program_upload(i);
    ListTX.clear();
    return ok;
}
