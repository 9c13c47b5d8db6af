#pragma once
// The worker's verdict on the firmware version text that the unit reports in
// its intro answer: whether the program can work with it, and, when it cannot,
// which version the operator is told to install.
#include <cstdint>
#include <string>
#include <string_view>

#include "records/Codes.h"

struct FirmwareVerdict {
    // CONNECTED, INCOMPATIBLE_FW_MINOR, INCOMPATIBLE_FW_MAJOR or UNKNOWN_UNIT.
    QCode_e code = QCode_e::UNKNOWN_UNIT;
    // The required version for this unit's hardware letter ("0H.00.21"); set
    // for the two incompatibility codes only.
    std::string required;
    // The unit's minor number ("00" and "22" give 22); -1 when it was not read.
    std::int64_t minor = -1;
};

// Any text that does not have the reference's shape, or has anything but
// decimal digits where a number is read (signs and blanks included), is an
// unknown unit: the main window always gets exactly one verdict.
FirmwareVerdict check_unit_firmware(std::string_view unit_fw);
