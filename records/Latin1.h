#pragma once
// Records hold text as Latin-1 bytes, as the unit sends it; Tk, files and the
// keyboard speak UTF-8. These two cross the border.
#include <optional>
#include <string>
#include <string_view>

std::string latin1_to_utf8(std::string_view latin1);
// No value when the text is not valid UTF-8 or holds a character above U+00FF.
std::optional<std::string> utf8_to_latin1(std::string_view utf8);
