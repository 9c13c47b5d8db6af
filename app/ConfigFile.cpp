/*
 * Turns settings and program records into the bytes of a configuration file and back. On the way
 * out, encode puts the two key bytes in front of what image packs. On the way in, decode reads the
 * key, has file_size derive the one acceptable length from it, and walks the bytes with a running
 * offset that each record reader takes and hands back advanced. No state is kept between calls.
 */
#include "app/ConfigFile.h"

#include <stdexcept>
#include <utility>

#include "records/CommonVars.h"

namespace config_file {

int programs_in(int key) { return key == CVARS_PRGS64_KEY ? CVARS_DEFAULT_PRGS_NUM : CVARS_PRGS_NUM; }

int program_size(int key) { return key == CVARS_V15_KEY ? PrgsData::LAYOUT_SIZE_V15 : PrgsData::LAYOUT_SIZE; }

// For key 5 this is 2 + 27 + 2 = 31 bytes up to the first program, then 200 programs of 84 bytes:
// 16831 in all.
std::size_t file_size(int key) {
    // Settings part: the key, nine settings (27 bytes), and from the current
    // key on the two last flags.
    const std::size_t settings = KEY_SIZE + 27 + (key >= SettingsData::KEYCODE_V16 ? 2 : 0);
    return settings + static_cast<std::size_t>(programs_in(key)) * static_cast<std::size_t>(program_size(key));
}

Bytes image(const SettingsData& settings, const std::vector<PrgsData>& programs) {
    // Checked before packing, since another count would give an image whose length no longer
    // matches IMAGE_SIZE.
    if (programs.size() != static_cast<std::size_t>(PRGS_NUM))
        throw std::invalid_argument("configuration holds " + std::to_string(programs.size()) + " programs, not " +
                                    std::to_string(PRGS_NUM));
    Bytes out;
    out.reserve(IMAGE_SIZE);
    settings.append_values_to_bytearray(out);
    for (const PrgsData& p : programs) p.append_values_to_bytearray(out);
    return out;
}

Bytes encode(const SettingsData& settings, const std::vector<PrgsData>& programs) {
    const Bytes body = image(settings, programs);
    Bytes out;
    out.reserve(FILE_SIZE);
    // Low byte first, the order decode reads back: key 5 becomes 05 00.
    out.push_back(static_cast<std::uint8_t>(CVARS_CURR_KEY & 0xFF));
    out.push_back(static_cast<std::uint8_t>(CVARS_CURR_KEY >> 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::string settings_range_error(const SettingsData& s) {
    struct Range {
        int id;
        const char* what;
        std::int64_t lo, hi;  // inclusive
    };
    // List indexes count from 0, so five units allow 0..4, while programs count from 1. The first
    // value out of range ends the check: "display unit 5 is outside 0..4".
    const Range ranges[] = {
        {s.id_unit, "display unit", 0, UNIT_COUNT - 1},
        {s.id_language, "language", 0, LANGUAGE_COUNT - 1},
        {s.id_resettype, "reset type", 0, RESET_TYPE_COUNT - 1},
        {s.id_barcode_mode, "barcode mode", 0, BARCODE_MODE_COUNT - 1},
        {s.id_prgcurr, "current program", 1, CVARS_PRGS_NUM},
    };
    for (const Range& r : ranges) {
        const std::int64_t v = s.get_datafield_int(r.id);
        if (v < r.lo || v > r.hi)
            return std::string(r.what) + " " + std::to_string(v) + " is outside " + std::to_string(r.lo) + ".." +
                   std::to_string(r.hi);
    }
    return {};
}

Decoded decode(std::span<const std::uint8_t> file, const SettingsData& current_settings,
               const std::vector<PrgsData>& current_programs) {
    Decoded d;
    // The move is needed because d is captured by reference: a plain return would copy all its
    // records.
    const auto refuse = [&](std::string why) {
        d.error = std::move(why);
        return std::move(d);
    };
    if (current_programs.size() != static_cast<std::size_t>(PRGS_NUM))
        return refuse("the forms hold " + std::to_string(current_programs.size()) + " programs");
    if (file.size() < KEY_SIZE) return refuse("file of " + std::to_string(file.size()) + " bytes has no layout key");
    d.key = file[0] | (file[1] << 8);
    const std::size_t want = file_size(d.key);
    if (file.size() != want)
        return refuse("file of " + std::to_string(file.size()) + " bytes, layout key " + std::to_string(d.key) +
                      " needs " + std::to_string(want));

    d.settings = current_settings;
    // Starts at 0, not KEY_SIZE: the settings reader steps over the key too, so with key 5 the
    // first program begins at 31.
    std::int64_t at = d.settings.get_values_from_bytearray(file, 0);
    if (at < 0) return refuse("settings part unreadable");
    if (std::string why = settings_range_error(d.settings); !why.empty()) return refuse(why);

    d.programs = current_programs;
    const bool older = d.key == CVARS_V15_KEY;
    for (int i = 0; i < programs_in(d.key); ++i) {
        PrgsData& p = d.programs[static_cast<std::size_t>(i)];
        // A negative offset means failure and must be tested before the next record is read from
        // it.
        at = older ? p.get_values_from_bytearray_v15(file, at) : p.get_values_from_bytearray(file, at);
        if (at < 0) return refuse("program " + std::to_string(i + 1) + " unreadable");
    }
    if (static_cast<std::size_t>(at) != file.size()) return refuse("bytes left after the last program");
    return d;
}

}  // namespace config_file
