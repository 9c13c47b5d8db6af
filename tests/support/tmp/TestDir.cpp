#include "tests/support/tmp/TestDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    explicit Folder(fs::path path) : _path(std::move(path)), _owner(::getpid()) {}
    ~Folder() {
        // A forked child shares this object but not the folder's lifetime.
        if (::getpid() != _owner) return;
        std::error_code error;
        fs::remove_all(_path, error);
        if (error) std::cerr << "left the test folder " << _path << ": " << error.message() << std::endl;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const fs::path& path() const { return _path; }

private:
    fs::path _path;
    pid_t _owner;
};

// Static, so that exit() from anywhere still removes the folder.
std::optional<Folder>& the_folder() {
    static std::optional<Folder> folder;
    return folder;
}

}  // namespace

bool make_test_dir(const char* argv0) {
    if (the_folder()) return true;
    std::error_code error;
    const fs::path system_temp = fs::temp_directory_path(error);
    if (error) {
        std::cerr << "no temporary folder to make the test's own in: " << error.message() << std::endl;
        return false;
    }
    // The program's name makes a folder left by a crash easy to place.
    std::string templ = (system_temp / ("marvane-" + fs::path(argv0).filename().string() + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::cerr << "cannot make a test folder in " << system_temp << ": " << std::generic_category().message(errno)
                  << std::endl;
        return false;
    }
    // Tests that drop root's rights to an ordinary user's hand it files in
    // here: others may pass through, as through the shared folder, not list.
    ::chmod(templ.c_str(), 0711);
    the_folder().emplace(templ);
    ::setenv("TMPDIR", templ.c_str(), 1);
    ::setenv("TEST_TMPDIR", templ.c_str(), 1);
    return true;
}

const fs::path& test_dir() {
    if (!the_folder()) throw std::logic_error("test_dir(): the test main made no folder of the test's own");
    return the_folder()->path();
}
