/*
 * Converts text between Latin-1 and UTF-8 one character at a time; ASCII passes unchanged, and
 * Latin-1 text sent through both functions comes back as the same bytes.
 */
#include "records/Latin1.h"

std::string latin1_to_utf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // The top two bits go in the lead byte, the low six in the second: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> utf8_to_latin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Only two-byte sequences C2 80 .. C3 BF encode U+0080..U+00FF;
        // anything else is above U+00FF, overlong or malformed.
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
        const auto d = static_cast<unsigned char>(utf8[i + 1]);
        if ((d & 0xC0) != 0x80) return std::nullopt;
        // Undoes that split: C3 A9 gives 0xC0 | 0x29 = 0xE9.
        out.push_back(static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F)));
        ++i;
    }
    return out;
}
