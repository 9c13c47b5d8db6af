#pragma once
#include <string>
#include <string_view>

namespace tk {

// The unit speaks Latin-1; Tk speaks UTF-8. Convert only where text meets Tk.
std::string latin1_to_utf8(std::string_view latin1);
// Characters above U+00FF have no Latin-1 byte and become '?'. Malformed
// UTF-8 bytes are taken as Latin-1 bytes so nothing is silently lost.
std::string utf8_to_latin1(std::string_view utf8);

}  // namespace tk
