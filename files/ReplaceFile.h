#pragma once
// Every file the program writes (configuration, CSV, Excel, figures) goes through here,
// so a failed or interrupted save never destroys the file that was there before.
//
//   files::replace_file("/home/op/line4.lmx", bytes, {.owner_only = true});
//
//   // A library that insists on writing to a path of its own:
//   try {
//       files::replace_file_with("/media/usb/report.xlsx", [&](const std::string& tmp_path) {
//           write_workbook_to(tmp_path);        // throw on failure
//       });
//   } catch (const files::WriteError& e) {
//       show(e.file + ": " + e.reason);         // "/media/usb/report.xlsx: No space left on device"
//   }
//
// Both throw files::WriteError with a readable reason that names the target; the target is then
// unchanged (but for a flush failing after the rename, below) and no temporary file is left
// behind. Where the file system makes unnamed files (O_TMPFILE) the bytes go into one, which a
// crash cannot leave behind, and it gets a short hidden name beside the target only just before
// it is renamed over the target; elsewhere the bytes go to a short hidden temporary name from the
// start (so any name the file system accepts for the target works). Either way they are flushed
// to disk before the rename, and the folder after it (its whole file system where the folder may
// be entered but not read, as a drop folder at 0300). A flush that fails after the rename still
// throws, but the target then holds the new bytes and the reason says so ("replaced, but the new
// content may not be on disk yet: Input/output error", and WriteError::replaced). The temporary
// name is ours alone (".marvane-XXXXXX.tmp"): a save killed part-way leaves it behind, and the next
// save in that folder removes any such file older than LEFTOVER_AGE_SECONDS. Only a folder the
// saving user may list is cleaned so: a drop folder (0300) cannot be listed, and the leftovers of
// saves killed there stay. A target that is a symbolic link keeps the link: the file it points to
// is replaced. A folder, a FIFO, a device or a socket is refused, and so is a file the user may
// not write.
//
// The target is a new file after every save. Without owner_only it takes the mode of the file it
// replaces (set-ID and sticky bits too, as far as the saving user may set them), whatever the
// umask; where there was none, 0666 less the process umask. With owner_only it is 0600, over an
// existing file too: a configuration file at 0640 becomes 0600, as it holds the unit's passcode.
// Its owner and group are those of any file the saving user creates there (root's save of another
// user's file is root's afterwards), and the old file's ACL and extended attributes are not kept.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace files {

// what() reads "Cannot write /media/usb/run.csv: No space left on device"; the file and the
// reason are kept apart for a box that shows them on a line of their own.
struct WriteError : std::runtime_error {
    explicit WriteError(const std::string& what) : std::runtime_error(what), reason(what) {}
    WriteError(const std::string& doing, std::string target, std::string why)
        : std::runtime_error(doing + " " + target + ": " + why), file(std::move(target)), reason(std::move(why)) {}
    std::string file;    // the file the save was for; empty when the error names none
    std::string reason;  // the system's own words where it gave any ("Read-only file system")
    // The target already holds the new bytes: only the flush after the rename
    // failed, so they may not be on disk yet. Never "nothing was saved".
    bool replaced = false;
};

// A temporary of ours this old is a leftover of a save that never ended; none lasts this long.
inline constexpr int LEFTOVER_AGE_SECONDS = 10 * 60;

// Unnamed files are used wherever the file system makes them. Tests turn them off to run the
// named-temporary way, as on a FAT stick, where it is all there is.
void use_unnamed_files(bool on);

// For tests: stand-ins for the system calls whose answers no test folder can choose, such as a
// file system without unnamed files (EOPNOTSUPP) or a disk failing at the last flush (EIO). An
// empty member is the system's own call; use_system_calls({}) puts them all back.
//
//   files::use_system_calls({.open_unnamed = [](const char*, int, mode_t) { errno = EOPNOTSUPP; return -1; }});
struct SystemCalls {
    int (*open_unnamed)(const char* folder, int flags, mode_t mode) = nullptr;  // open() with O_TMPFILE
    int (*fsync_folder)(int folder_fd) = nullptr;  // the folder's flush after the rename
    int (*syncfs)(int file_fd) = nullptr;          // the flush where the folder cannot be opened
};
void use_system_calls(const SystemCalls& calls);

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
