#pragma once
// Every file the program writes (configuration, CSV, Excel, figures) goes through here,
// so a failed or interrupted save never destroys the file that was there before.
//
//   files::replace_file("/home/op/line4.lmx", bytes, {.owner_only = true});
//
//   // A library that insists on writing to a path of its own:
//   files::replace_file_with("/home/op/report.xlsx", [&](const std::string& tmp_path) {
//       write_workbook_to(tmp_path);            // throw on failure
//   });
//
// Both throw files::WriteError with a readable reason that names the target; the target is then
// unchanged and no temporary file is left behind. Where the file system makes unnamed files
// (O_TMPFILE) the bytes go into one, which a crash cannot leave behind, and it gets a short
// hidden name beside the target only just before it is renamed over the target; elsewhere the
// bytes go to a short hidden temporary name from the start (so any name the file system accepts
// for the target works). Either way they are flushed to disk before the rename, and the folder
// after it. A target that is a symbolic link keeps the link: the file it points to is replaced.
// A folder, a FIFO, a device or a socket is refused, and so is a file the user may not write. An
// existing file keeps its permission bits; a new one gets the usual 0666 less the process umask,
// or 0600 with owner_only (files that hold the unit's passcode).
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WriteOptions {
    bool owner_only = false;
};

void replace_file(const std::string& target, std::string_view bytes, const WriteOptions& options = {});

// write(tmp_path) must write the complete file at tmp_path (an empty file already exists there;
// the path may be one under /proc that reaches an unnamed file) and throw on failure. Call it only
// once the content is ready: the temporary file exists just for the duration of the call.
void replace_file_with(const std::string& target, const std::function<void(const std::string& tmp_path)>& write,
                       const WriteOptions& options = {});

// The path that a write to `target` really replaces: symbolic links followed to the end.
std::string resolve_target(const std::string& target);

} // namespace files
