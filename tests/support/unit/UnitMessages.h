#pragma once
// The unit's messages, byte by byte, for fake-unit scripts. Written from the
// wire layout on their own, not through the client's codec, so that a fault
// in the codec cannot hide itself in the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace unitmsg {

using Bytes = std::vector<std::uint8_t>;

Bytes u16(std::uint32_t v);
Bytes u32(std::uint32_t v);
Bytes cat(std::initializer_list<Bytes> parts);
// Exactly n bytes: the text's bytes, cut or filled with 0x00.
Bytes text(const std::string& s, std::size_t n);

// Bare words (2 bytes).
inline Bytes word(std::uint16_t w) { return u16(w); }
Bytes pos_resp();   // 19 00
Bytes deny();       // 1B 00
Bytes heartbeat_resp();  // 1D 00
Bytes result_info_on();  // 47 00

struct Intro {
    std::string fw = "0H.00.22";
    std::uint16_t encpulses = 0;
    std::uint32_t mintq = 0, maxtq = 0, errcycles = 0;
    std::uint32_t ad0 = 0, tq0 = 0, ad1 = 0, tq1 = 0, ad2 = 0, tq2 = 0;
    std::string model = "TD-MODEL", serial = "SN0001", tdfw = "TD1.0";
    std::uint16_t word = 25;
};
Bytes intro(const Intro& m = {});  // 100 bytes

struct Settings {
    std::uint32_t unit = 0, language = 0, resettype = 0, barcode_mode = 0, passcode = 0;
    bool tqmode = false, showstats = false, passcode_on = false;
    std::uint32_t prgcurr = 1;
    bool blockonusb = false, dockenable = false;
    std::uint16_t word = 26;
};
Bytes settings(const Settings& m = {});  // 32 bytes

struct Program {
    std::uint16_t index = 0;
    std::uint32_t tqtarg = 200000, tqmin = 0, tqmax = 500000;
    std::uint16_t tol = 10, mode = 0, screws = 10, clear_after = 1000, lowpass_freq = 0;
    std::uint32_t trigger_lvl = 150000;
    std::uint16_t trigger_delay = 1000, trigger_speed = 0;
    std::uint8_t trigger_mode = 0;
    bool clear_after_on = false, lowpass_on = false;
    std::string descr, barcode;
    std::uint8_t dock = 1, substitute_units = 0;
    bool auto_trigger = true;
    std::uint16_t word = 26;
};
Bytes program(const Program& m);  // 89 bytes

struct AcqStart {
    std::uint32_t max = 500000, min = 0, target = 200000, tol = 10;
    std::uint16_t screws = 10;
    std::uint32_t prgcurr = 1, unit = 0;
    std::uint16_t peak_or_track = 0;
    std::uint8_t ttm_onoff = 1;
    std::uint16_t trg_delay = 1000;
    std::uint16_t word = 23;
};
Bytes acq_start(const AcqStart& m = {});  // 33 bytes

// Torque words (4 bytes): a signed torque in cNm x 1000, or a raw word.
Bytes torque(std::int32_t cnm_x1000);
Bytes end_word();           // FF FF FF 7F
Bytes reset_screw_word();   // FA FF FF FF
Bytes reset_prg_word();     // FB FF FF FF

Bytes tqmax_text(const std::string& s, std::uint16_t word = 31);  // 22 bytes

struct Stats {
    std::uint32_t avg = 0, cm = 0;
    std::int32_t cmk = 0;
    std::uint32_t std_ = 0, lsl = 0, usl = 0, spread = 0, min = 0, max = 0, prgcurr = 1, target = 0, actual = 0,
                  unit = 0;
    std::uint16_t tol = 10, screws = 10, mode = 0;
    std::uint8_t ok = 0, nok = 0, result = 0xFF;
    std::uint16_t word = 26;
};
Bytes stats(const Stats& m = {});  // 64 bytes

Bytes result_info(const std::string& descr, const std::string& barcode, std::uint16_t word = 32);  // 97 bytes

}  // namespace unitmsg
