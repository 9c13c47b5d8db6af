#pragma once
// The unit's settings with the identity, transducer data and calibration of
// its tool, and the settings part of the configuration file.
#include <cstdint>
#include <span>

#include "records/DataBlock.h"

class SettingsData : public DataBlock {
public:
    // Lowest layout key whose settings part carries the two last flags.
    static constexpr int KEYCODE_V16 = 5;
    static constexpr int KEYCODE_V15 = 4;
    // Bytes appended by append_values_to_bytearray (no layout key).
    static constexpr int WRITTEN_SIZE = 29;

    SettingsData();

    // Reads the layout key and the settings fields at starting_byte_idx;
    // returns the index after them (start + 31 for a key of 5 or more, else
    // start + 29), or -1 (one line printed, record untouched) when the array
    // does not hold them all. Unit and tool fields are never touched.
    std::int64_t get_values_from_bytearray(std::span<const std::uint8_t> byte_array, std::int64_t starting_byte_idx);
    // Appends the eleven settings fields (29 bytes, no layout key); returns
    // byte_array. Throws PackError when a field does not fit; byte_array is
    // then left as it was.
    Bytes& append_values_to_bytearray(Bytes& byte_array) const;

    int id_keycode;
    int id_tqmode;
    int id_showstats;
    int id_td_modelstring;
    int id_td_serial;
    int id_td_errcycles;
    int id_td_fatc_Tq_0;
    int id_td_fatc_AD_0;
    int id_td_fatc_Tq_1;
    int id_td_fatc_AD_1;
    int id_td_fatc_Tq_2;
    int id_td_fatc_AD_2;
    int id_unit;
    int id_resettype;
    int id_barcode_mode;
    int id_passcode_on;
    int id_passcode;
    int id_language;
    int id_unit_fwversion;
    int id_td_fwversion;
    int id_td_encpulses;
    int id_td_mintq;
    int id_td_maxtq;
    int id_prgcurr;
    int id_blockonusbmissing;
    int id_dockenable_on;

    bool operator==(const SettingsData&) const = default;
};
