#pragma once
// Constants that several parts of the program must agree on. Fixed at build
// time.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int CVARS_PRGS_NUM = 200;
inline constexpr int CVARS_DEFAULT_PRGS_NUM = 64;  // programs in the oldest file layout
inline constexpr int CVARS_ADDED_PRGS_NUM = CVARS_PRGS_NUM - CVARS_DEFAULT_PRGS_NUM;
inline constexpr std::int64_t CVARS_DEFAULT_TQ_MULTIPLIER = 10000;

// Layout keys of the configuration file.
inline constexpr int CVARS_PRGS64_KEY = 3;  // 64 programs
inline constexpr int CVARS_V15_KEY = 4;     // 200 programs, older 81-byte program layout
inline constexpr int CVARS_CURR_KEY = 5;

inline constexpr std::int64_t CVARS_DEFAULT_HEARTBEAT_MS = 1000;
inline constexpr std::int64_t CVARS_HEARTBEAT_TIMEOUT_MS = 5000;
inline constexpr std::int64_t CVARS_RESPONSE_TIMEOUT_MS = 10000;
inline constexpr std::int64_t CVARS_ACQ_RESULT_TIMEOUT_MS = 5000;

// Major digit, hardware revision placeholder, dot, two digits, dot, two digits.
inline constexpr std::string_view CVARS_CURR_UNIT_VERSION_STRING = "0x.00.21";
inline constexpr int CVARS_RTC_SYNC_MIN_UNIT_FW = 22;
inline constexpr int CVARS_RESULT_INFO_MIN_UNIT_FW = 22;
inline constexpr std::array<std::string_view, 3> CVARS_HW_REVS = {"H", "G", "M"};

// Firmware minor of a version text: the second and third "."-separated
// pieces joined and read as a decimal integer ("0H.00.22" -> 22,
// "0G.01.05" -> 105). No value when the text has fewer than three pieces or
// the joined pieces are not all decimal digits.
std::optional<std::int64_t> firmware_minor(std::string_view version_text);
