#pragma once
// Figure files, rendered in memory and then written through files::replace_file,
// so a failed write never destroys an older file of that name.
#include <optional>
#include <string>

namespace plot {

class Figure;

enum FileFormat_e { FORMAT_PNG = 0, FORMAT_SVG = 1, FORMAT_PDF = 2 };

// From the file name's extension, any case; none for other names.
std::optional<FileFormat_e> format_from_path(const std::string& path);

// Throws std::runtime_error with a readable reason on any failure
// (files::WriteError, one of them, when the file could not be written).
// Without `format` the extension decides; an unknown extension is an error.
void save_figure(const Figure& fig, const std::string& path, std::optional<FileFormat_e> format = std::nullopt);

}  // namespace plot
