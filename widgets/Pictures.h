#pragma once
// The program's pictures, built into it from imgs/ (which tools/make_imgs
// draws), so that it reads no picture file and starts from any folder:
//     tk::Photo off = load_picture("ToggleOff.PNG");
//     tk::set_icon_from_ico(window, picture_bytes("favicon.ico"), false);
// Pictures are named by their file names in imgs/.
#include <cstdint>
#include <span>
#include <string_view>

#include "tk/Photo.h"

struct EmbeddedFile {
    std::string_view name;                // file name, without folder
    std::span<const std::uint8_t> bytes;  // the whole file
};

// Every picture built in (generated from the list in widgets/CMakeLists.txt).
std::span<const EmbeddedFile> embedded_pictures();

// A picture's bytes; tk::Error when no picture of that name is built in.
std::span<const std::uint8_t> picture_bytes(std::string_view file_name);

// A new photo of a picture, read by the toolkit's own reader (PNG, GIF);
// tk::Error when the name is unknown or the reader refuses the bytes.
tk::Photo load_picture(std::string_view file_name);
