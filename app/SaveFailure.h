#pragma once
// What a failed save tells the operator: the box's own words on the first
// line, the file and the reason on the second, in the system's words where it
// gave any. Never the name of a temporary file.
//
//   std::string path;
//   try {
//       path = _dialogs.ask_save_filename(...);
//       export_timeseries(path, pairs);
//   } catch (const std::exception& e) {
//       _dialogs.show_error("Save timeseries", save_failure("Failed to save timeseries!", path, e));
//   }   // "Failed to save timeseries!\n/media/usb/run.csv: No space left on device"
#include <exception>
#include <string>

// "/media/usb/run.csv: No space left on device"; the reason alone when no file
// was chosen yet.
std::string failed_file(const std::string& path, const std::exception& e);

std::string save_failure(const std::string& first_line, const std::string& path, const std::exception& e);
