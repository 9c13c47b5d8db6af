#include "files/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Every error names the file the user asked for: a temporary name means
// nothing to them.
WriteError cannot(const std::string& what, const std::string& target, int err) {
    return WriteError(what, target, std::strerror(err));
}

std::atomic<bool> unnamed_files{true};
std::atomic<decltype(SystemCalls::open_unnamed)> open_unnamed_call{nullptr};
std::atomic<decltype(SystemCalls::fsync_folder)> fsync_folder_call{nullptr};
std::atomic<decltype(SystemCalls::syncfs)> syncfs_call{nullptr};

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// umask() can only be read by setting it, which races with threads creating files;
// the kernel reports it read-only in /proc.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

mode_t mode_for(const std::string& target, const WriteOptions& options) {
    if (options.owner_only)
        return 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~current_umask();
}

// Refuses what a save must not turn into a new regular file: a folder, a FIFO,
// a device or a socket, and a file the user may not write (the folder's
// permissions alone would let the rename replace it).
void check_target(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        throw WriteError("Cannot replace", target, "it is a folder");
    if (!S_ISREG(st.st_mode))
        throw WriteError("Cannot replace", target, "it is not a regular file");
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw cannot("Cannot replace", target, errno);
}

void write_fd(int fd, std::string_view bytes, const std::string& target) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw cannot("Cannot write", target, n < 0 ? errno : EIO);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Past the rename the target holds the new bytes: a failure from there on must
// not read as if the old file were kept. The box shows "<file>: <reason>".
WriteError not_on_disk(const std::string& target, int err) {
    WriteError e("Saved " + target + ", but the new content may not be on disk yet: " + std::strerror(err));
    e.file = target;
    e.reason = std::string("replaced, but the new content may not be on disk yet: ") + std::strerror(err);
    e.replaced = true;
    return e;
}

// The rename is on disk once the folder is. A folder that may be written and
// entered but not read (a drop folder) cannot be opened to flush it, nor can
// one moved away meanwhile: its whole file system is flushed instead, reached
// through the written file.
void flush_folder(const std::string& target, int file_fd) {
    const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        const auto sync_all = syncfs_call.load();
        if ((sync_all ? sync_all(file_fd) : ::syncfs(file_fd)) != 0)
            throw not_on_disk(target, errno);
        return;
    }
    const auto sync_folder = fsync_folder_call.load();
    const int rc = sync_folder ? sync_folder(folder) : ::fsync(folder);
    const int err = errno;
    ::close(folder);
    // Some file systems cannot flush a folder; the rename itself has happened.
    if (rc != 0 && err != EINVAL && err != EROFS)
        throw not_on_disk(target, err);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, for the error that a close may report.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Short whatever the target's name, and recognisably ours, so that a leftover
// can be told from the user's own files.
constexpr std::string_view TEMP_PREFIX = ".marvane-";
constexpr std::string_view TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_RANDOM = 6;
constexpr char TEMP_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string short_random_name() {
    thread_local std::mt19937 rng{std::random_device{}()};
    std::string name(TEMP_PREFIX);
    for (std::size_t i = 0; i < TEMP_RANDOM; ++i)
        name += TEMP_CHARS[rng() % (sizeof TEMP_CHARS - 1)];
    return name += TEMP_SUFFIX;
}

bool is_our_temporary(std::string_view name) {
    if (name.size() != TEMP_PREFIX.size() + TEMP_RANDOM + TEMP_SUFFIX.size() || !name.starts_with(TEMP_PREFIX) ||
        !name.ends_with(TEMP_SUFFIX))
        return false;
    const std::string_view random = name.substr(TEMP_PREFIX.size(), TEMP_RANDOM);
    return random.find_first_not_of(std::string_view(TEMP_CHARS, sizeof TEMP_CHARS - 1)) == std::string_view::npos;
}

// A save killed part-way on a file system without unnamed files leaves its
// temporary; nothing else would ever remove it. One still being written by
// another save is far younger than LEFTOVER_AGE_SECONDS. The save goes on
// whatever happens here.
void remove_leftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dfd = ::dirfd(dir);
    const std::time_t old = std::time(nullptr) - LEFTOVER_AGE_SECONDS;
    while (const dirent* e = ::readdir(dir)) {
        if (!is_our_temporary(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_mtime < old)
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(dir);
}

// The callback's own error may name the path it was given: the user is told
// about the target instead.
WriteError callback_error(const std::string& target, const std::string& tmp, const std::exception& e) {
    std::string reason = e.what();
    for (auto at = reason.find(tmp); !tmp.empty() && at != std::string::npos; at = reason.find(tmp, at + target.size()))
        reason.replace(at, tmp.size(), target);
    return WriteError("Cannot write", target, reason);
}

void run_write(const std::string& target, const std::string& tmp_path,
               const std::function<void(const std::string&)>& write) {
    try {
        write(tmp_path);
    } catch (const std::exception& e) {
        throw callback_error(target, tmp_path, e);
    }
}

// --- unnamed temporary file ------------------------------------------------
//
// The content goes into a file without a name, which no crash can leave
// behind; it gets a short name only just before the rename. A crash leaves a
// hidden file only between those two calls.

// The file, or -1 when the folder's file system cannot make unnamed files.
int open_unnamed(const std::string& target) {
    if (!unnamed_files)
        return -1;
    const std::string folder = folder_of(target);
    const int flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    const auto open = open_unnamed_call.load();
    const int fd = open ? open(folder.c_str(), flags, 0600) : ::open(folder.c_str(), flags, 0600);
    if (fd >= 0)
        return fd;
    // A FAT stick says EOPNOTSUPP; a kernel older than the flag reads it as
    // O_DIRECTORY (EISDIR), some file systems say EINVAL. Any other refusal
    // would refuse a named file as well.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return -1;
    throw cannot("Cannot write", target, errno);
}

// The path under which a library that insists on a path reaches the unnamed
// file; empty where /proc is not mounted.
std::string proc_path(int fd) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

void link_and_rename(int fd, const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string via_proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tmp = in_folder(folder, short_random_name());
        int rc = ::linkat(AT_FDCWD, via_proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT)  // no /proc: possible with the right privilege only
            rc = ::linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH);
        if (rc != 0 && errno == EEXIST)
            continue;
        if (rc != 0)
            throw cannot("Cannot write", target, errno);
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            throw cannot("Cannot replace", target, err);
        }
        return;
    }
    throw cannot("Cannot write", target, EEXIST);
}

void commit_unnamed(Fd& fd, const std::string& target, mode_t mode) {
    if (::fchmod(fd.get(), mode) != 0)
        throw cannot("Cannot set the permissions of", target, errno);
    if (::fsync(fd.get()) != 0)
        throw cannot("Cannot write", target, errno);
    link_and_rename(fd.get(), target);
    flush_folder(target, fd.get());
}

// --- named temporary file, where unnamed ones cannot be made -----------------

// Owns the temporary file until it has been renamed over the target.
class TempFile {
public:
    explicit TempFile(const std::string& target) {
        const std::string folder = folder_of(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = in_folder(folder, short_random_name());
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                throw cannot("Cannot write", target, errno);
            ::close(fd);
            path_ = std::move(path);
            return;
        }
        throw cannot("Cannot write", target, EEXIST);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void renamed() { path_.clear(); }

private:
    std::string path_;
};

void commit_named(TempFile& tmp, const std::string& target, mode_t mode) {
    if (::chmod(tmp.path().c_str(), mode) != 0)
        throw cannot("Cannot set the permissions of", target, errno);
    Fd fd(::open(tmp.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw cannot("Cannot write", target, errno);
    if (::rename(tmp.path().c_str(), target.c_str()) != 0)
        throw cannot("Cannot replace", target, errno);
    tmp.renamed();
    flush_folder(target, fd.get());
}

void write_named(const std::string& tmp, std::string_view bytes, const std::string& target) {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0)
        throw cannot("Cannot write", target, errno);
    write_fd(fd.get(), bytes, target);
    if (fd.close() != 0)
        throw cannot("Cannot write", target, errno);
}

// Either the bytes or the callback give the content.
void replace(const std::string& target, std::string_view bytes, const std::function<void(const std::string&)>* write,
             const WriteOptions& options) {
    if (target.empty() || target.find('\0') != std::string::npos)
        throw WriteError("Invalid file name");
    const std::string real_target = resolve_target(target);
    check_target(real_target);
    const mode_t mode = mode_for(real_target, options);
    remove_leftovers(folder_of(real_target));

    Fd fd(open_unnamed(real_target));
    if (fd.get() >= 0) {
        const std::string path = write ? proc_path(fd.get()) : std::string();
        if (!write || !path.empty()) {
            if (write)
                run_write(real_target, path, *write);
            else
                write_fd(fd.get(), bytes, real_target);
            commit_unnamed(fd, real_target, mode);
            return;
        }
        fd.close();
    }

    TempFile tmp(real_target);
    if (write)
        run_write(real_target, tmp.path(), *write);
    else
        write_named(tmp.path(), bytes, real_target);
    commit_named(tmp, real_target, mode);
}

} // namespace

std::string resolve_target(const std::string& target) {
    std::string path = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            throw cannot("Cannot read the link", path, errno);
        link.resize(static_cast<size_t>(n));
        path = (link.front() == '/' || path.find('/') == std::string::npos) ? link : folder_of(path) + "/" + link;
    }
    throw cannot("Cannot replace", target, ELOOP);
}

void use_unnamed_files(bool on) { unnamed_files = on; }

void use_system_calls(const SystemCalls& calls) {
    open_unnamed_call = calls.open_unnamed;
    fsync_folder_call = calls.fsync_folder;
    syncfs_call = calls.syncfs;
}

void replace_file(const std::string& target, std::string_view bytes, const WriteOptions& options) {
    replace(target, bytes, nullptr, options);
}

void replace_file_with(const std::string& target, const std::function<void(const std::string& tmp_path)>& write,
                       const WriteOptions& options) {
    replace(target, {}, &write, options);
}

} // namespace files
