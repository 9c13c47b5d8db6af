#include "files/ReplaceFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

std::string errno_text(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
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

void fsync_path(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw WriteError(errno_text("Cannot open", path, errno));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename itself has happened.
    if (rc != 0 && !(flags & O_DIRECTORY && (err == EINVAL || err == EROFS)))
        throw WriteError(errno_text("Cannot flush", path, err));
}

// Owns the temporary file until it has been renamed over the target.
class TempFile {
public:
    explicit TempFile(const std::string& folder) {
        std::string templ = (folder == "/" ? std::string() : folder) + "/.mvXXXXXX";
        int fd = ::mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0)
            throw WriteError(errno_text("Cannot create a file in", folder, errno));
        ::close(fd);
        path_ = templ;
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

void write_all(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw WriteError(errno_text("Cannot open", path, errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            throw WriteError(errno_text("Cannot write", path, err));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        throw WriteError(errno_text("Cannot write", path, errno));
}

void commit(TempFile& tmp, const std::string& real_target, mode_t mode) {
    if (::chmod(tmp.path().c_str(), mode) != 0)
        throw WriteError(errno_text("Cannot set the permissions of", tmp.path(), errno));
    fsync_path(tmp.path(), O_RDONLY);
    if (::rename(tmp.path().c_str(), real_target.c_str()) != 0)
        throw WriteError(errno_text("Cannot replace", real_target, errno));
    tmp.renamed();
    fsync_path(folder_of(real_target), O_RDONLY | O_DIRECTORY);
}

void replace(const std::string& target, const std::function<void(const std::string&)>& write,
             const WriteOptions& options) {
    if (target.empty() || target.find('\0') != std::string::npos)
        throw WriteError("Invalid file name");
    const std::string real_target = resolve_target(target);
    struct stat st {};
    if (::stat(real_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw WriteError("Cannot replace " + real_target + ": it is a folder");
    const mode_t mode = mode_for(real_target, options);
    TempFile tmp(folder_of(real_target));
    try {
        write(tmp.path());
    } catch (const WriteError&) {
        throw;
    } catch (const std::exception& e) {
        throw WriteError(std::string("Cannot write ") + real_target + ": " + e.what());
    }
    commit(tmp, real_target, mode);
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
            throw WriteError(errno_text("Cannot read the link", path, errno));
        link.resize(static_cast<size_t>(n));
        path = (link.front() == '/' || path.find('/') == std::string::npos) ? link : folder_of(path) + "/" + link;
    }
    throw WriteError("Too many symbolic links: " + target);
}

void replace_file(const std::string& target, std::string_view bytes, const WriteOptions& options) {
    replace(target, [bytes](const std::string& tmp) { write_all(tmp, bytes); }, options);
}

void replace_file_with(const std::string& target, const std::function<void(const std::string& tmp_path)>& write,
                       const WriteOptions& options) {
    replace(target, write, options);
}

} // namespace files
