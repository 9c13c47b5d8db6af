/*
 * Checks the minor number read from firmware version text, and two derived constants.
 */
#include "records/CommonVars.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonVars, FirmwareMinor) {
    // Parts two and three join: 01 and 05 give 105, while an empty or lettered one gives none.
    const std::pair<const char*, std::optional<std::int64_t>> rows[] = {
        {"0x.00.21", 21}, {"0H.00.22", 22}, {"0G.00.21", 21}, {"0G.01.05", 105}, {"0H.0.22", 22},
        {"0H.00", {}},    {"0H0022", {}},   {"0H.a0.22", {}}, {"0H..", {}},      {"", {}},
        {"0H.00.22.7", 22}, {"0H.0022.", {}}, {"0H..0022", {}},
    };
    for (const auto& [text, minor] : rows) EXPECT_EQ(firmware_minor(text), minor) << text;
}

TEST(CommonVars, DerivedValues) {
    EXPECT_EQ(CVARS_ADDED_PRGS_NUM, 136);
    EXPECT_EQ(CVARS_CURR_UNIT_VERSION_STRING.size(), 8u);
}

}  // namespace
