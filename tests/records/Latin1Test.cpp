/*
 * Converts table rows from Latin-1 to UTF-8 and back, then checks that undecodable input yields an
 * empty optional.
 */
#include "records/Latin1.h"

#include <gtest/gtest.h>

namespace {

TEST(Latin1, CrossesToUtf8AndBack) {
    const std::pair<std::string, std::string> rows[] = {
        {"ABC", "ABC"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\xFF\x80", "\xC3\xBF\xC2\x80"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [latin1, utf8] : rows) {
        EXPECT_EQ(latin1_to_utf8(latin1), utf8);
        EXPECT_EQ(utf8_to_latin1(utf8), latin1);
    }
    // In order: a character above U+00FF, a cut sequence, a bad continuation byte, an overlong
    // form, a lone continuation byte.
    for (const char* bad : {"\xE2\x82\xAC", "\xC3", "\xC3\x41", "\xC1\xBF", "\x80"})
        EXPECT_FALSE(utf8_to_latin1(bad).has_value()) << bad;
}

}  // namespace
