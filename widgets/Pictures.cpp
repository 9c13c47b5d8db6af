/*
 * Finds a built-in picture by exact, case-sensitive name in a linear search and makes photos from
 * its bytes, throwing when no name matches.
 */
#include "widgets/Pictures.h"

#include <string>

#include "tk/Error.h"

std::span<const std::uint8_t> picture_bytes(std::string_view file_name) {
    for (const EmbeddedFile& f : embedded_pictures())
        if (f.name == file_name) return f.bytes;
    throw tk::Error("no picture \"" + std::string(file_name) + "\" is built into the program");
}

tk::Photo load_picture(std::string_view file_name) { return tk::Photo::from_data(picture_bytes(file_name)); }
