#pragma once
// The configuration file (.LMX) over the records, without any window:
//
//   Bytes file = config_file::encode(settings, programs);      // key 5, 16831 bytes
//   config_file::Decoded d = config_file::decode(file, settings, programs);
//   if (!d.ok()) { /* d.error says why; nothing was changed */ }
//   else { settings = std::move(d.settings); programs = std::move(d.programs); }
//
// A file has no header beyond its 2-byte little-endian layout key: the key
// alone says how long the settings part and each program record are and how
// many programs follow. A file is taken whole or not at all: its size must be
// exactly the one its key implies and every value must be one the forms can
// show, so a damaged or foreign file never leaves half a configuration behind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/DataBlock.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"

namespace config_file {

inline constexpr std::size_t KEY_SIZE = 2;
// The file without its key: settings part and 200 programs.
inline constexpr std::size_t IMAGE_SIZE = SettingsData::WRITTEN_SIZE + PRGS_NUM * PrgsData::LAYOUT_SIZE;
inline constexpr std::size_t FILE_SIZE = KEY_SIZE + IMAGE_SIZE;

// Entries of the settings panel's lists; a stored index must name one.
inline constexpr std::int64_t UNIT_COUNT = 5;
inline constexpr std::int64_t LANGUAGE_COUNT = 6;
inline constexpr std::int64_t RESET_TYPE_COUNT = 3;
inline constexpr std::int64_t BARCODE_MODE_COUNT = 3;

// Programs a file of this key holds, the size of each, and the whole size.
int programs_in(int key);
int program_size(int key);
std::size_t file_size(int key);

// The configuration image: settings part (29 bytes) and the 200 programs.
// Throws PackError when a value does not fit its field.
Bytes image(const SettingsData& settings, const std::vector<PrgsData>& programs);
// The whole file as written: key 5 then the image.
Bytes encode(const SettingsData& settings, const std::vector<PrgsData>& programs);

struct Decoded {
    std::string error;  // empty when the file was read
    int key = 0;
    SettingsData settings;
    std::vector<PrgsData> programs;
    bool ok() const { return error.empty(); }
};

// Reads a file over copies of the current records: what an older layout does
// not carry (the two last settings, the three last program fields, programs
// 65 to 200) keeps the current value, and the unit's identity and calibration
// fields are never in a file. On refusal only `error` is meaningful.
Decoded decode(std::span<const std::uint8_t> file, const SettingsData& current_settings,
               const std::vector<PrgsData>& current_programs);

// Why these settings cannot be shown, or empty when they can. Never names
// the passcode's value.
std::string settings_range_error(const SettingsData& settings);

}  // namespace config_file
