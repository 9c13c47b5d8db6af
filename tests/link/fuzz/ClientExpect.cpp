/*
 * Checks decoded records field by field against the values a message was built from, and builds
 * records from those same values. Each Diff function runs one chain of checks on a temporary
 * collector and returns an empty string when its listed fields agree, otherwise a text about the
 * first mismatch in chain order. PeakText predicts the escaped form of a short raw text.
 * SettingsRecord and ProgramRecord go from message values to records, with the field ids that
 * DiffSettings and DiffProgram compare. No state is kept between calls.
 */
#include "tests/link/fuzz/ClientExpect.h"

#include <variant>

namespace {

// Collects the first difference of one record.
class Diff {
public:
    // Keeps a reference and a pointer, not copies, so the record and the label must outlive the
    // chain of checks.
    explicit Diff(const DataBlock& rec, const char* what) : _rec(rec), _what(what) {}

    // The field must hold a 64-bit integer; a bool or a text counts as a mismatch and is told as
    // "not a number". The wanted value is widened to 64 bits, so a negative one keeps its sign. A
    // tolerance of 3 where 5 was sent gives "program tolerance: 3, sent 5".
    Diff& num(int id, std::int64_t want, const char* name) {
        const FieldValue v = _rec.get_datafield_value(id);
        const auto* got = std::get_if<std::int64_t>(&v);
        // Once a difference is recorded, later checks leave it alone. The null test has to come
        // before the dereference.
        if (_first.empty() && (got == nullptr || *got != want))
            _first = std::string(_what) + " " + name + ": " + (got ? std::to_string(*got) : "not a number") +
                     ", sent " + std::to_string(want);
        return *this;
    }
    // A number 1 does not pass for true: the field must hold a bool. A wrong type and a wrong
    // value give the same message.
    Diff& flag(int id, bool want, const char* name) {
        const FieldValue v = _rec.get_datafield_value(id);
        const auto* got = std::get_if<bool>(&v);
        if (_first.empty() && (got == nullptr || *got != want))
            _first = std::string(_what) + " " + name + ": not " + (want ? "true" : "false");
        return *this;
    }
    // A text field reads back as the sent bytes of its width up to the first zero.
    Diff& text(int id, const std::string& sent, std::size_t width, const char* name) {
        // The expected text comes from the encoded field, not from `sent` itself, so whatever the
        // encoder does to fit the width applies to it too.
        const unitmsg::Bytes field = unitmsg::text(sent, width);
        std::string want;
        for (auto b : field) {
            // A field without a zero byte is taken at its full width; no terminator is needed.
            if (b == 0) break;
            want.push_back(static_cast<char>(b));
        }
        if (_first.empty() && _rec.get_datafield_text(id) != want)
            _first = std::string(_what) + " " + name + ": '" + _rec.get_datafield_text(id) + "', sent '" + want + "'";
        return *this;
    }
    std::string result() const { return _first; }

private:
    const DataBlock& _rec;
    const char* _what;
    // Empty doubles as "no difference so far", which works because a recorded message is never
    // empty.
    std::string _first;
};

}  // namespace

std::string DiffSettings(const SettingsData& g, const unitmsg::Settings& s) {
    return Diff(g, "settings")
        .num(g.id_unit, s.unit, "unit")
        .num(g.id_language, s.language, "language")
        .num(g.id_resettype, s.resettype, "reset type")
        .num(g.id_barcode_mode, s.barcode_mode, "barcode mode")
        .num(g.id_passcode, s.passcode, "passcode")
        .flag(g.id_tqmode, s.tqmode, "torque mode")
        .flag(g.id_showstats, s.showstats, "show stats")
        .flag(g.id_passcode_on, s.passcode_on, "passcode on")
        .num(g.id_prgcurr, s.prgcurr, "current program")
        .flag(g.id_blockonusbmissing, s.blockonusb, "block on USB")
        .flag(g.id_dockenable_on, s.dockenable, "dock enable")
        .result();
}

// The description is encoded to 31 bytes and the barcode to 17 before comparing; the barcode in
// DiffResultInfo has 64.
std::string DiffProgram(const PrgsData& g, const unitmsg::Program& s) {
    return Diff(g, "program")
        .num(g.id_tqtarg, s.tqtarg, "target")
        .num(g.id_tqmin, s.tqmin, "min")
        .num(g.id_tqmax, s.tqmax, "max")
        .num(g.id_tol, s.tol, "tolerance")
        .num(g.id_mode, s.mode, "mode")
        .num(g.id_screws, s.screws, "screws")
        .num(g.id_clear_after_s, s.clear_after, "clear after")
        .num(g.id_lowpass_freq, s.lowpass_freq, "low-pass frequency")
        .num(g.id_trigger_lvl, s.trigger_lvl, "trigger level")
        .num(g.id_trigger_delay, s.trigger_delay, "trigger delay")
        .num(g.id_trigger_speed, s.trigger_speed, "trigger speed")
        .num(g.id_trigger_mode, s.trigger_mode, "trigger mode")
        .flag(g.id_clear_after_s_on, s.clear_after_on, "clear after on")
        .flag(g.id_lowpass_on, s.lowpass_on, "low-pass on")
        .text(g.id_descr, s.descr, 31, "description")
        .text(g.id_barcode, s.barcode, 17, "barcode")
        .num(g.id_dock, s.dock, "dock")
        .num(g.id_substitute_units, s.substitute_units, "substitute units")
        .flag(g.id_auto_trigger, s.auto_trigger, "auto trigger")
        .result();
}

// The torque target mode is compared as a number here, so a bool in that field would be a
// mismatch.
std::string DiffAcqStart(const AcqStartData& g, const unitmsg::AcqStart& s) {
    return Diff(g, "acquisition start")
        .num(g.id_max, s.max, "max")
        .num(g.id_min, s.min, "min")
        .num(g.id_target, s.target, "target")
        .num(g.id_tol, s.tol, "tolerance")
        .num(g.id_screws, s.screws, "screws")
        .num(g.id_prgcurr, s.prgcurr, "current program")
        .num(g.id_unit, s.unit, "unit")
        .num(g.id_peak_or_track, s.peak_or_track, "mode")
        .num(g.id_ttm_onoff, s.ttm_onoff, "torque target mode")
        .num(g.id_trg_delay, s.trg_delay, "trigger delay")
        .result();
}

// The result is wanted true for 0xFF alone; a sent 0 or 1 both expect false.
std::string DiffStats(const TableData& g, const unitmsg::Stats& s) {
    return Diff(g, "statistics")
        .num(g.id_avg, s.avg, "average")
        .num(g.id_cm, s.cm, "cm")
        .num(g.id_cmk, s.cmk, "cmk")  // the one signed number of the message
        .num(g.id_std, s.std_, "deviation")
        .num(g.id_lsl, s.lsl, "lsl")
        .num(g.id_usl, s.usl, "usl")
        .num(g.id_spread, s.spread, "spread")
        .num(g.id_min, s.min, "min")
        .num(g.id_max, s.max, "max")
        .num(g.id_prgcurr, s.prgcurr, "current program")
        .num(g.id_target, s.target, "target")
        .num(g.id_actual, s.actual, "actual")
        .num(g.id_unit, s.unit, "unit")
        .num(g.id_tol, s.tol, "tolerance")
        .num(g.id_screws, s.screws, "screws")
        .num(g.id_mode, s.mode, "mode")
        .num(g.id_ok, s.ok, "ok")
        .num(g.id_nok, s.nok, "nok")
        .flag(g.id_result, s.result == 0xFF, "result")
        .result();
}

// Looks at the two texts only; the numbers that DiffStats checks in the same record type are
// ignored.
std::string DiffResultInfo(const TableData& g, const std::string& descr, const std::string& barcode) {
    return Diff(g, "result information")
        .text(g.id_prg_descr, descr, 31, "description")
        .text(g.id_barcode_sn, barcode, 64, "barcode")
        .result();
}

// Escapes as Python's repr does for a bytes value, but without the prefix and the enclosing
// quotes. The bytes "1.0" followed by 0x80 become 1.0\x80.
std::string PeakText(const std::string& sent20) {
    std::string kept;
    // Stops at 20 bytes, at the end of a shorter input or at the first zero, whichever comes
    // first.
    for (std::size_t i = 0; i < 20 && i < sent20.size() && sent20[i] != '\0'; ++i) kept += sent20[i];
    const bool single = kept.find('\'') != std::string::npos;
    const bool dbl = kept.find('"') != std::string::npos;
    // This quote is never written around the text; it only decides which quote gets a backslash.
    // In "it's" the double quote is chosen and the apostrophe stays bare; with both kinds present
    // the apostrophe is escaped.
    const char quote = single && !dbl ? '"' : '\'';
    std::string out;
    for (char ch : kept) {
        // Plain char may be signed, and a byte such as 0xE9 would then give a negative index into
        // the hex digits.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == quote) {
            out += '\\';
            out += ch;
        } else if (ch == '\t') {
            // Tab, newline and carriage return are matched before the control range, or a tab
            // would come out as \x09.
            out += "\\t";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            // Two lowercase digits are written even for small values: 0x07 gives \x07, and 0x7F
            // gives \x7f.
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

SettingsData SettingsRecord(const unitmsg::Settings& s) {
    SettingsData r;
    // Stores the 64-bit integer type that Diff::num looks for. Widening from unsigned keeps large
    // values positive: 4294967295 does not turn into -1.
    const auto n = [&r](int id, std::uint32_t v) { r.set_datafield_value(id, std::int64_t{v}); };
    n(r.id_unit, s.unit);
    n(r.id_language, s.language);
    n(r.id_resettype, s.resettype);
    n(r.id_barcode_mode, s.barcode_mode);
    n(r.id_passcode, s.passcode);
    // Flags bypass the helper, which would store them as numbers and make Diff::flag report them.
    r.set_datafield_value(r.id_tqmode, s.tqmode);
    r.set_datafield_value(r.id_showstats, s.showstats);
    r.set_datafield_value(r.id_passcode_on, s.passcode_on);
    n(r.id_prgcurr, s.prgcurr);
    r.set_datafield_value(r.id_blockonusbmissing, s.blockonusb);
    r.set_datafield_value(r.id_dockenable_on, s.dockenable);
    return r;
}

PrgsData ProgramRecord(const unitmsg::Program& s) {
    PrgsData r;
    const auto n = [&r](int id, std::uint32_t v) { r.set_datafield_value(id, std::int64_t{v}); };
    n(r.id_tqtarg, s.tqtarg);
    n(r.id_tqmin, s.tqmin);
    n(r.id_tqmax, s.tqmax);
    n(r.id_tol, s.tol);
    n(r.id_mode, s.mode);
    n(r.id_screws, s.screws);
    n(r.id_clear_after_s, s.clear_after);
    n(r.id_lowpass_freq, s.lowpass_freq);
    n(r.id_trigger_lvl, s.trigger_lvl);
    n(r.id_trigger_delay, s.trigger_delay);
    n(r.id_trigger_speed, s.trigger_speed);
    n(r.id_trigger_mode, s.trigger_mode);
    r.set_datafield_value(r.id_clear_after_s_on, s.clear_after_on);
    r.set_datafield_value(r.id_lowpass_on, s.lowpass_on);
    // Both texts are handed over whole here, not first encoded to a width as DiffProgram does.
    r.set_datafield_value(r.id_descr, s.descr);
    r.set_datafield_value(r.id_barcode, s.barcode);
    n(r.id_dock, s.dock);
    n(r.id_substitute_units, s.substitute_units);
    r.set_datafield_value(r.id_auto_trigger, s.auto_trigger);
    return r;
}
