/*
 * Builds each message as a flat byte vector, with every multi-byte number written low byte first.
 * The small encoders for numbers, flags and fixed-width text each return their own bytes, and cat
 * joins them in the order given, so the argument order in each builder is the wire order. No
 * length is written or checked: a field added, dropped or resized shifts everything after it.
 * Nothing here keeps state, so calls can come in any order.
 */
#include "tests/support/unit/UnitMessages.h"

namespace unitmsg {

// Bits above the low 16 are dropped: 0x12345 gives 45 23.
Bytes u16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A text of n bytes or more fills the field and leaves no closing 0x00.
Bytes text(const std::string& s, std::size_t n) {
    Bytes out(n, 0);
    for (std::size_t i = 0; i < n && i < s.size(); ++i) out[i] = static_cast<std::uint8_t>(s[i]);
    return out;
}
static Bytes u8(std::uint32_t v) { return {static_cast<std::uint8_t>(v)}; }
// True is 0xFF on the wire, not 1.
static Bytes flag(bool b) { return {static_cast<std::uint8_t>(b ? 0xFF : 0x00)}; }

Bytes pos_resp() { return u16(25); }
Bytes deny() { return u16(27); }
Bytes heartbeat_resp() { return u16(29); }
Bytes result_info_on() { return u16(71); }

Bytes intro(const Intro& m) {
    return cat({u16(m.word), text(m.fw, 11), u16(m.encpulses), u32(m.mintq), u32(m.maxtq), u32(m.errcycles),
                u32(m.ad0), u32(m.tq0), u32(m.ad1), u32(m.tq1), u32(m.ad2), u32(m.tq2), text(m.model, 16),
                text(m.serial, 16), text(m.tdfw, 16), u8(0)});
}

Bytes settings(const Settings& m) {
    return cat({u16(m.word), u32(m.unit), u32(m.language), u32(m.resettype), u32(m.barcode_mode), u32(m.passcode),
                flag(m.tqmode), flag(m.showstats), flag(m.passcode_on), u32(m.prgcurr), flag(m.blockonusb),
                flag(m.dockenable), u8(0)});
}

// Its default word, 26, is also that of settings and stats, so the word alone does not tell the
// three apart.
Bytes program(const Program& m) {
    return cat({u16(m.word), u16(m.index), u32(m.tqtarg), u32(m.tqmin), u32(m.tqmax), u16(m.tol), u16(m.mode),
                u16(m.screws), u16(m.clear_after), u16(m.lowpass_freq), u32(m.trigger_lvl), u16(m.trigger_delay),
                u16(m.trigger_speed), u8(m.trigger_mode), flag(m.clear_after_on), flag(m.lowpass_on),
                text(m.descr, 31), text(m.barcode, 17), u8(m.dock), u8(m.substitute_units), flag(m.auto_trigger),
                u8(0)});
}

Bytes acq_start(const AcqStart& m) {
    return cat({u16(m.word), u32(m.max), u32(m.min), u32(m.target), u32(m.tol), u16(m.screws), u32(m.prgcurr),
                u32(m.unit), u16(m.peak_or_track), u8(m.ttm_onoff), u16(m.trg_delay)});
}

// The cast keeps the two's complement bits, so -1000 becomes 18 FC FF FF. A torque of -6 or -5 has
// the same bytes as the reset words below.
Bytes torque(std::int32_t cnm_x1000) { return u32(static_cast<std::uint32_t>(cnm_x1000)); }
Bytes end_word() { return u32(0x7FFFFFFF); }
Bytes reset_screw_word() { return u32(0xFFFFFFFA); }
Bytes reset_prg_word() { return u32(0xFFFFFFFB); }

Bytes tqmax_text(const std::string& s, std::uint16_t word) { return cat({u16(word), text(s, 20)}); }

Bytes stats(const Stats& m) {
    return cat({u16(m.word), u32(m.avg), u32(m.cm), u32(static_cast<std::uint32_t>(m.cmk)), u32(m.std_), u32(m.lsl),
                u32(m.usl), u32(m.spread), u32(m.min), u32(m.max), u32(m.prgcurr), u32(m.target), u32(m.actual),
                u32(m.unit), u16(m.tol), u16(m.screws), u16(m.mode), u8(m.ok), u8(m.nok), u8(m.result), u8(0)});
}

// The barcode field is 64 bytes here but 17 in program, so a longer one is cut there first.
Bytes result_info(const std::string& descr, const std::string& barcode, std::uint16_t word) {
    return cat({u16(word), text(descr, 31), text(barcode, 64)});
}

}  // namespace unitmsg
