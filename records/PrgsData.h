#pragma once
// One tightening program of the unit and its configuration-file layouts:
// the current 84-byte layout (read and written) and the older 81-byte one
// (read only; it lacks the last three fields).
#include <cstdint>
#include <span>

#include "records/CommonVars.h"
#include "records/DataBlock.h"

inline constexpr int PRGS_NUM = CVARS_PRGS_NUM;
// Multiplier of the torque fields (cNm x 10000); also the pre-multiplier of
// torque conversions between units.
inline constexpr std::int64_t DEFAULT_TQ_MULT = CVARS_DEFAULT_TQ_MULTIPLIER;

class PrgsData : public DataBlock {
public:
    static constexpr int LAYOUT_SIZE = 84;
    static constexpr int LAYOUT_SIZE_V15 = 81;

    PrgsData();

    // Appends the 84-byte layout; returns byte_array. Throws PackError when
    // a field does not fit its width; byte_array is then left as it was.
    Bytes& append_values_to_bytearray(Bytes& byte_array) const;
    // Reads one record at starting_byte_idx; returns the index after it, or
    // -1 (one line printed, record untouched) when the array does not hold
    // the whole record there.
    std::int64_t get_values_from_bytearray(std::span<const std::uint8_t> byte_array, std::int64_t starting_byte_idx);
    // The same for the older 81-byte layout; sets dock 1, substitute units 0,
    // auto trigger true.
    std::int64_t get_values_from_bytearray_v15(std::span<const std::uint8_t> byte_array,
                                               std::int64_t starting_byte_idx);

    int id_descr;
    int id_tqtarg;
    int id_tqmin;
    int id_tqmax;
    int id_tol;
    int id_mode;
    int id_screws;
    int id_clear_after_s_on;
    int id_clear_after_s;
    int id_barcode;
    int id_lowpass_on;
    int id_lowpass_freq;
    int id_trigger_lvl;
    int id_trigger_delay;
    int id_trigger_speed;
    int id_trigger_mode;
    int id_dock;
    int id_substitute_units;
    int id_auto_trigger;

    bool operator==(const PrgsData&) const = default;

private:
    std::int64_t _read(std::span<const std::uint8_t> byte_array, std::int64_t starting_byte_idx, bool older_layout);
};
