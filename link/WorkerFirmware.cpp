/*
 * Judges a unit's firmware text against the reference version in two stages: the text's shape,
 * revision letter and leading digit first, then major and minor. A text failing the first stage or
 * lacking a readable minor returns the verdict as default-constructed, which the worker's connect
 * check must handle.
 */
#include "link/WorkerFirmware.h"

#include <vector>

#include "records/CommonVars.h"

namespace {

// The parts are views into text, so they must not outlive it. Empty text still gives one empty
// part.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = text.find('.', from);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, dot - from));
        from = dot + 1;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FirmwareVerdict check_unit_firmware(std::string_view unit_fw) {
    const std::string_view ref = CVARS_CURR_UNIT_VERSION_STRING;
    const auto ref_split = split_dots(ref);
    const auto ufw_split = split_dots(unit_fw);

    FirmwareVerdict v;
    // Only the first three parts are read: a fourth part of an eight-character
    // text is ignored, as it is for the reference.
    if (unit_fw.size() != ref.size() || ufw_split.size() < 3) return v;
    if (ufw_split[0].size() < 2) return v;

    std::string_view letter;
    for (std::string_view rev : CVARS_HW_REVS) {
        if (ufw_split[0].substr(1, 1) == rev) {
            letter = rev;
            break;
        }
    }
    if (letter.empty()) return v;
    if (!is_digit(ufw_split[0][0])) return v;

    // Keeps the unit's own revision letter: reference 3A.10.02 and a unit with letter B give
    // 3B.10.02.
    const std::string required =
        std::string(1, ref_split[0][0]) + std::string(letter) + "." + std::string(ref_split[1]) + "." +
        std::string(ref_split[2]);

    // Any other major digit is refused, newer ones included.
    if (ufw_split[0][0] != ref_split[0][0]) {
        v.code = QCode_e::INCOMPATIBLE_FW_MAJOR;
        v.required = required;
        return v;
    }
    const auto minor = firmware_minor(unit_fw);
    const auto allowed = firmware_minor(ref);
    if (!minor || !allowed) return v;
    v.minor = *minor;
    // A newer minor is accepted; only an older one is refused.
    if (*minor >= *allowed) {
        v.code = QCode_e::CONNECTED;
    } else {
        v.code = QCode_e::INCOMPATIBLE_FW_MINOR;
        v.required = required;
    }
    return v;
}
