/*
 * Holds one program record as a list of fields and converts it to and from packed bytes. Writing
 * and reading both walk field_array in creation order, so that order is the file layout. Both
 * public readers share _read, which first adds up the widths it needs, then decodes into a copy
 * and replaces the record only when the whole walk has succeeded. Writing likewise packs into a
 * separate array before touching the caller's. The index a reader returns can be passed in again
 * to read the record that follows.
 */
#include "records/PrgsData.h"

#include <exception>
#include <iostream>
#include <string>

namespace {
// Without a zero byte, find gives npos and substr then returns the whole string.
std::string before_zero(const std::string& s) { return s.substr(0, s.find('\0')); }
}  // namespace

// The order of these calls is the byte order of the record, and _read uses ids as indexes into
// field_array, so inserting or moving a field changes the layout. The widths add up to 84: 52 up
// to the clear time, 17 for the barcode and 15 after it.
PrgsData::PrgsData() {
    // Built field by field: room for all of them at once (records are made
    // by the hundred, a download builds 200 programs).
    field_array.reserve(19);
    using F = FieldType_e;
    id_descr = create_new_stringfield("description", 31, std::string());
    // Raw values carry the multiplier: 200000 at cNm x 10000 is a target of 20 cNm.
    id_tqtarg = create_new_datafield(F::U32, "tq target", std::int64_t{200000}, DEFAULT_TQ_MULT);
    id_tqmin = create_new_datafield(F::U32, "tq min", std::int64_t{0}, DEFAULT_TQ_MULT);
    id_tqmax = create_new_datafield(F::U32, "tq max", std::int64_t{500000}, DEFAULT_TQ_MULT);
    id_tol = create_new_datafield(F::U16, "tolerance %", std::int64_t{10}, 1);
    id_mode = create_new_datafield(F::U16, "0-peak, 1-trace, 2-first peak", std::int64_t{0});
    id_screws = create_new_datafield(F::U16, "nr of screws", std::int64_t{10});
    id_clear_after_s_on = create_new_datafield(F::BOOLEAN, "clear after on/off", false);
    id_clear_after_s = create_new_datafield(F::U16, "clear after tot sec", std::int64_t{1000}, 1000);
    id_barcode = create_new_stringfield("barcode string", 17, std::string());
    id_lowpass_on = create_new_datafield(F::BOOLEAN, "low pass filter on/off", false);
    id_lowpass_freq = create_new_datafield(F::U16, "low pass filter frequency", std::int64_t{0});
    id_trigger_lvl = create_new_datafield(F::U32, "trigger lvl", std::int64_t{150000}, DEFAULT_TQ_MULT);
    id_trigger_delay = create_new_datafield(F::U16, "trigger delay", std::int64_t{1000}, 1000);
    id_trigger_speed = create_new_datafield(F::U16, "trigger speed in rpm", std::int64_t{0});
    id_trigger_mode = create_new_datafield(F::U8, "trigger mode Tq>0/Tq<0", std::int64_t{0});
    id_dock = create_new_datafield(F::U8, "dock transducer 1-2-3-4", std::int64_t{1});
    id_substitute_units = create_new_datafield(F::U8, "substinute units off/choice", std::int64_t{0});
    id_auto_trigger = create_new_datafield(F::BOOLEAN, "auto trigger on/off", true);
}

Bytes& PrgsData::append_values_to_bytearray(Bytes& byte_array) const {
    // Packed aside first, so a field that does not fit leaves the caller's
    // array as it was.
    Bytes out;
    out.reserve(LAYOUT_SIZE);
    for (const DataField& f : field_array) {
        if (f.field_id == id_clear_after_s || f.field_id == id_trigger_delay) {
            if (!is_number(f.value))
                throw PackError("field " + std::to_string(f.field_id) + " (" + f.description + ") holds no number");
            // Low byte first: 1000 is 0x03E8 and goes out as E8 03.
            const std::uint64_t v = field_value_to_uint(f.value, 2);
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        } else {
            append_datafield_bytes_to_bytearray(f.field_id, out);
        }
    }
    // A field of the wrong kind packs to nothing; a shorter record would
    // shift every record after it in the file.
    if (out.size() != LAYOUT_SIZE) throw PackError("record packed to " + std::to_string(out.size()) + " bytes");
    byte_array.insert(byte_array.end(), out.begin(), out.end());
    return byte_array;
}

std::int64_t PrgsData::get_values_from_bytearray(std::span<const std::uint8_t> byte_array,
                                                 std::int64_t starting_byte_idx) {
    return _read(byte_array, starting_byte_idx, false);
}

std::int64_t PrgsData::get_values_from_bytearray_v15(std::span<const std::uint8_t> byte_array,
                                                     std::int64_t starting_byte_idx) {
    return _read(byte_array, starting_byte_idx, true);
}

std::int64_t PrgsData::_read(std::span<const std::uint8_t> byte_array, std::int64_t starting_byte_idx,
                             bool older_layout) {
    // Both passes below ask this, so the size check and the decoding leave out the same three
    // one-byte fields: 84 - 3 = 81.
    const auto skipped = [&](int id) {
        return older_layout && (id == id_dock || id == id_substitute_units || id == id_auto_trigger);
    };
    // The walk takes each field at its own width, so the check does too: a
    // field resized through set_datafield_size must not lead the walk past
    // the end of the array.
    std::int64_t need = 0;
    for (const DataField& f : field_array) {
        if (skipped(f.field_id)) continue;
        // These two are decoded by hand from slice[0] and slice[1], so a width below 2 would read
        // outside the slice.
        const int min_width = (f.field_id == id_clear_after_s || f.field_id == id_trigger_delay) ? 2 : 0;
        if (f.byte_size < min_width) {
            std::cout << "get_values_from_bytearray: field " << f.field_id << " (" << f.description << ") is "
                      << f.byte_size << " bytes wide" << std::endl;
            return -1;
        }
        need += f.byte_size;
    }
    const auto total = static_cast<std::int64_t>(byte_array.size());
    // The start is checked before it is subtracted, so the difference cannot overflow. Index 84 in
    // an array of 168 leaves exactly the 84 bytes needed.
    if (starting_byte_idx < 0 || starting_byte_idx > total || total - starting_byte_idx < need) {
        std::cout << "get_values_from_bytearray: need " << need << " bytes at index " << starting_byte_idx
                  << ", the array holds " << total << std::endl;
        return -1;
    }
    PrgsData tmp(*this);
    auto idx = static_cast<std::size_t>(starting_byte_idx);
    try {
        for (DataField& f : tmp.field_array) {
            const int id = f.field_id;
            if (skipped(id)) continue;
            const auto width = static_cast<std::size_t>(f.byte_size);
            const auto slice = byte_array.subspan(idx, width);
            if (id == id_clear_after_s || id == id_trigger_delay) {
                // E8 03 gives 232 + 256 * 3 = 1000; further bytes of a widened field are ignored
                // but still stepped over.
                f.value = static_cast<std::int64_t>(slice[0] + 256 * slice[1]);
            } else {
                tmp.set_datafield_value_from_bytearray(id, slice);
                // The text sits in a fixed width, so it is cut at its first zero byte to keep the
                // filler out of the value.
                if (f.type == FieldType_e::STRING) f.value = before_zero(std::get<std::string>(f.value));
            }
            idx += width;
        }
    } catch (const std::exception& e) {
        // A number field widened past 8 bytes cannot be decoded.
        std::cout << "get_values_from_bytearray: " << e.what() << std::endl;
        return -1;
    }
    if (older_layout) {
        // The older record has no bytes for these three, so they get the constructor's defaults;
        // otherwise values from before the read would stay.
        tmp.field_array[static_cast<std::size_t>(id_dock)].value = std::int64_t{1};
        tmp.field_array[static_cast<std::size_t>(id_substitute_units)].value = std::int64_t{0};
        tmp.field_array[static_cast<std::size_t>(id_auto_trigger)].value = true;
    }
    *this = std::move(tmp);
    return starting_byte_idx + need;
}
