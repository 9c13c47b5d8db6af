/*
 * Holds settings and tool fields together and moves only the settings to and from the
 * configuration file's bytes. Reading starts with a layout key, which decides whether the two last
 * flags follow; lengths are checked first, then decoding goes into a copy that replaces the record
 * at the end. Writing emits the fields without the key, so one has to stand in front before the
 * bytes can be read back here. Since both flags are written each time, that key must be at least
 * KEYCODE_V16.
 */
#include "records/SettingsData.h"

#include <exception>
#include <initializer_list>
#include <iostream>
#include <string>

// Unlike in PrgsData, creation order is not the file order here: the reader and the writer each
// name their fields in sequence, and tool fields such as the serial number are in neither list.
SettingsData::SettingsData() {
    // Built field by field: room for all of them at once (records are made
    // by the hundred, a download builds 200 programs).
    field_array.reserve(26);
    using F = FieldType_e;
    const auto zero = std::int64_t{0};
    id_keycode = create_new_datafield(F::U16, "keycode", zero);
    id_tqmode = create_new_datafield(F::BOOLEAN, "torque target mode", false);
    id_showstats = create_new_datafield(F::BOOLEAN, "show stats", false);
    id_td_modelstring = create_new_stringfield("model string", 16, std::string("DEFAULT MODEL"));
    id_td_serial = create_new_stringfield("serial number string", 16, std::string("00000"));
    id_td_errcycles = create_new_datafield(F::U32, "number of cycles over 80%", zero);
    id_td_fatc_Tq_0 = create_new_datafield(F::U32, "fatc_Tq_0", zero, 10000);
    id_td_fatc_AD_0 = create_new_datafield(F::U32, "fatc_AD_0", zero);
    id_td_fatc_Tq_1 = create_new_datafield(F::U32, "fatc_Tq_1", zero, 10000);
    id_td_fatc_AD_1 = create_new_datafield(F::U32, "fatc_AD_1", zero);
    id_td_fatc_Tq_2 = create_new_datafield(F::U32, "fatc_Tq_2", zero, 10000);
    id_td_fatc_AD_2 = create_new_datafield(F::U32, "fatc_AD_2", zero);
    id_unit = create_new_datafield(F::U32, "measure unit", zero);
    id_resettype = create_new_datafield(F::U32, "reset type", zero);
    id_barcode_mode = create_new_datafield(F::U32, "barcode mode", zero);
    id_passcode_on = create_new_datafield(F::BOOLEAN, "passcode on", false);
    id_passcode = create_new_datafield(F::U32, "passcode", zero);
    id_language = create_new_datafield(F::U32, "language", zero);
    id_unit_fwversion = create_new_stringfield("unit version string", 11, std::string());
    id_td_fwversion = create_new_stringfield("transducer fw version string", 16, std::string());
    id_td_encpulses = create_new_datafield(F::U16, "encoder pulses", zero);
    id_td_mintq = create_new_datafield(F::U32, "min torque", zero, 1);
    id_td_maxtq = create_new_datafield(F::U32, "max torque", zero, 1);
    id_prgcurr = create_new_datafield(F::U32, "prg current", std::int64_t{1}, 1);
    id_blockonusbmissing = create_new_datafield(F::BOOLEAN, "block on usb missing", false);
    id_dockenable_on = create_new_datafield(F::BOOLEAN, "dock enable", false);
}

std::int64_t SettingsData::get_values_from_bytearray(std::span<const std::uint8_t> byte_array,
                                                     std::int64_t starting_byte_idx) {
    const auto total = static_cast<std::int64_t>(byte_array.size());
    const auto fail = [&](std::int64_t need) {
        std::cout << "settings part: need " << need << " bytes at index " << starting_byte_idx
                  << ", the array holds " << total << std::endl;
        return std::int64_t{-1};
    };
    // Each field is taken at its own width (set_datafield_size may have
    // changed one), and the array must hold all of them before any is read.
    const auto width_of = [&](std::initializer_list<int> ids) {
        std::int64_t sum = 0;
        for (int id : ids) {
            // A negative size makes the whole sum -1 rather than quietly lowering it, and the
            // width test below then stops the read.
            const int w = get_datafield_size(id);
            if (w < 0) return std::int64_t{-1};
            sum += w;
        }
        return sum;
    };
    const std::int64_t key_size = width_of({id_keycode});
    const std::int64_t body_size = width_of({id_tqmode, id_showstats, id_unit, id_language, id_resettype,
                                             id_barcode_mode, id_passcode_on, id_passcode, id_prgcurr});
    const std::int64_t flags_size = width_of({id_blockonusbmissing, id_dockenable_on});
    // The key is decoded outside the try block below, so its width is limited to 8 bytes here.
    if (key_size < 0 || key_size > 8 || body_size < 0 || flags_size < 0) {
        std::cout << "settings part: a settings field has an impossible width" << std::endl;
        return -1;
    }
    // First of two length checks: the key must be readable before the full length can be known.
    if (starting_byte_idx < 0 || starting_byte_idx > total || total - starting_byte_idx < key_size)
        return fail(key_size);
    const auto key = bytes_to_uint_le(byte_array.subspan(static_cast<std::size_t>(starting_byte_idx),
                                                         static_cast<std::size_t>(key_size)));
    // With the constructor's widths, key 5 needs 2 + 27 + 2 = 31 bytes and key 4 needs 2 + 27 =
    // 29.
    const bool with_flags = key >= KEYCODE_V16;
    const std::int64_t need = key_size + body_size + (with_flags ? flags_size : 0);
    if (total - starting_byte_idx < need) return fail(need);

    SettingsData tmp(*this);
    auto idx = static_cast<std::size_t>(starting_byte_idx);
    // Each call moves idx on by the field's width, so the calls must come in file order.
    const auto read = [&](int id) {
        const auto width = static_cast<std::size_t>(tmp.get_datafield_size(id));
        tmp.set_datafield_value_from_bytearray(id, byte_array.subspan(idx, width));
        idx += width;
    };
    try {
        // This sequence is the file order, with language before reset type, and has to match the
        // writer's. The key is read a second time here so that it is also stored in its field.
        for (int id : {id_keycode, id_tqmode, id_showstats, id_unit, id_language, id_resettype, id_barcode_mode,
                       id_passcode_on, id_passcode, id_prgcurr})
            read(id);
        // With a lower key both flags keep the values the record had before, as tmp began as a
        // copy of it.
        if (with_flags) {
            read(id_blockonusbmissing);
            read(id_dockenable_on);
        }
    } catch (const std::exception& e) {
        // A number field widened past 8 bytes cannot be decoded.
        std::cout << e.what() << std::endl;
        return -1;
    }
    *this = std::move(tmp);
    return starting_byte_idx + need;
}

Bytes& SettingsData::append_values_to_bytearray(Bytes& byte_array) const {
    Bytes out;
    out.reserve(WRITTEN_SIZE);
    // The reader's sequence without the key: 27 bytes of settings, then two one-byte flags, 29 in
    // all.
    for (int id : {id_tqmode, id_showstats, id_unit, id_language, id_resettype, id_barcode_mode, id_passcode_on,
                   id_passcode, id_prgcurr, id_blockonusbmissing, id_dockenable_on})
        append_datafield_bytes_to_bytearray(id, out);
    // A field of the wrong kind packs to nothing; a shorter record would
    // shift every record after it in the file.
    if (out.size() != WRITTEN_SIZE) throw PackError("record packed to " + std::to_string(out.size()) + " bytes");
    byte_array.insert(byte_array.end(), out.begin(), out.end());
    return byte_array;
}
