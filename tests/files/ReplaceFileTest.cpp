#include "files/ReplaceFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ctime>
#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test runs twice: with unnamed temporary files, as on most Linux file
// systems, and without, as on a FAT stick or some network shares.
class ReplaceFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        files::use_unnamed_files(unnamed());
        std::string templ = (fs::temp_directory_path() / "mvfilesXXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override {
        files::use_unnamed_files(true);
        files::use_system_calls({});
        fs::remove_all(dir);
    }
    static bool unnamed() { return GetParam(); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    static mode_t mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path dir;
};

TEST_P(ReplaceFileTest, WritesNewAndReplacesExistingKeepingItsPermissions) {
    const fs::path target = dir / "a.lmx";
    files::replace_file(target, std::string("one\0two", 7));
    EXPECT_EQ(read(target), std::string("one\0two", 7));
    ::chmod(target.c_str(), 0640);
    files::replace_file(target, "second");
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(mode(target), 0640u);
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
}

TEST_P(ReplaceFileTest, OwnerOnlyFileIsUnreadableToOthers) {
    const fs::path target = dir / "secret.lmx";
    write(target, "old");
    ::chmod(target.c_str(), 0644);
    files::replace_file(target, "1234", {.owner_only = true});
    EXPECT_EQ(mode(target), 0600u);
}

TEST_P(ReplaceFileTest, FailedWriteLeavesOldFileAndNoTemporary) {
    const fs::path target = dir / "report.xlsx";
    write(target, "old content");
    std::string seen_tmp;
    EXPECT_THROW(files::replace_file_with(target,
                                          [&](const std::string& tmp) {
                                              seen_tmp = tmp;
                                              write(tmp, "half");
                                              throw std::runtime_error("disk full");
                                          }),
                 files::WriteError);
    EXPECT_EQ(read(target), "old content");
    EXPECT_FALSE(fs::exists(seen_tmp));
    EXPECT_EQ(entries(), 1u);
}

TEST_P(ReplaceFileTest, RefusedTargetsThrowAndChangeNothing) {
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"missing folder", (dir / "nope" / "x.csv").string()},
        {"target is a folder", (dir / "folder").string()},
        {"empty name", ""},
        {"name with NUL", (dir / "x").string() + std::string("\0y", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(files::replace_file(c.target, "x"), files::WriteError) << c.name;
    }
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_P(ReplaceFileTest, LongestNameWorksBecauseTheTemporaryNameIsShort) {
    const fs::path target = dir / (std::string(251, 'r') + ".csv");
    files::replace_file(target, "x");
    EXPECT_EQ(read(target), "x");
}

TEST_P(ReplaceFileTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir / "real");
    write(dir / "real" / "f.png", "old");
    fs::create_symlink("real/f.png", dir / "link.png");
    files::replace_file(dir / "link.png", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(read(dir / "real" / "f.png"), "new");
    EXPECT_EQ(files::resolve_target(dir / "link.png"), (dir / "real" / "f.png").string());
}

TEST_P(ReplaceFileTest, NewFileFollowsTheUmask) {
    const mode_t old = ::umask(027);
    files::replace_file(dir / "n.csv", "x");
    ::umask(old);
    EXPECT_EQ(mode(dir / "n.csv"), 0640u);
}

// A process with root's rights may write any file; as root, what an ordinary
// user would see is run in a child that has given them up. fn's result is the
// child's exit status.
int as_ordinary_user(const std::vector<fs::path>& give_to_user, const std::function<int()>& fn) {
    if (::geteuid() != 0)
        return fn();
    constexpr uid_t nobody = 65534;
    for (const auto& p : give_to_user)
        if (::chown(p.c_str(), nobody, nobody) != 0)
            return 100;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(101);
        ::_exit(fn());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 102;
    return WEXITSTATUS(status);
}

TEST_P(ReplaceFileTest, FileTheUserMayNotWriteIsRefusedNotReplaced) {
    struct Row {
        mode_t mode;
        bool written;
    };
    for (const Row row : {Row{0444, false}, Row{0644, true}, Row{0400, false}}) {
        const fs::path target = dir / "mine.lmx";
        write(target, "old");
        ::chmod(target.c_str(), row.mode);
        // 0: written, 1: refused naming the target, 2: refused otherwise.
        const int got = as_ordinary_user({dir, target}, [&] {
            try {
                files::replace_file(target, "new");
                return 0;
            } catch (const files::WriteError& e) {
                return std::string(e.what()) == "Cannot replace " + target.string() + ": Permission denied" ? 1 : 2;
            }
        });
        EXPECT_EQ(got, row.written ? 0 : 1) << std::oct << row.mode;
        EXPECT_EQ(read(target), row.written ? "new" : "old") << std::oct << row.mode;
        EXPECT_EQ(mode(target), row.mode) << std::oct << row.mode;
        EXPECT_EQ(entries(), 1u) << std::oct << row.mode;
        fs::remove(target);
    }
}

TEST_P(ReplaceFileTest, SpecialFilesAreRefusedAsAFolderIs) {
    struct Row {
        const char* name;
        fs::path path;
        mode_t type;
    };
    std::vector<Row> rows;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    rows.push_back({"FIFO", dir / "pipe", S_IFIFO});
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (dir / "sock").c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    rows.push_back({"socket", dir / "sock", S_IFSOCK});
    // A device node can be made only with the right privilege.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        rows.push_back({"device", dir / "null", S_IFCHR});
    fs::create_symlink("pipe", dir / "to-pipe");
    rows.push_back({"link to a FIFO", dir / "pipe", S_IFIFO});
    const std::size_t before = entries();
    for (const Row& row : rows) {
        const fs::path asked = std::string(row.name) == "link to a FIFO" ? dir / "to-pipe" : row.path;
        try {
            files::replace_file(asked, "x");
            ADD_FAILURE() << row.name << " replaced";
        } catch (const files::WriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot replace " + row.path.string() + ": it is not a regular file")
                << row.name;
        }
        struct stat st {};
        ASSERT_EQ(::lstat(row.path.c_str(), &st), 0) << row.name;
        EXPECT_EQ(st.st_mode & S_IFMT, row.type) << row.name;
    }
    ::close(sock);
    EXPECT_EQ(entries(), before);
}

// The temporary file's name means nothing to the user, and an error that
// names it sends them looking for a file that no longer exists.
TEST_P(ReplaceFileTest, ErrorsNameTheTargetNeverTheTemporary) {
    const fs::path target = dir / "report.csv";
    const std::string big(64 * 1024, 'x');
    struct Row {
        const char* name;
        std::function<void()> save;
    };
    const Row rows[] = {
        {"bytes", [&] { files::replace_file(target, big); }},
        {"a writer that names its path",
         [&] {
             files::replace_file_with(target, [&](const std::string& tmp) {
                 std::FILE* f = std::fopen(tmp.c_str(), "wb");
                 if (f == nullptr)
                     throw std::runtime_error("cannot open " + tmp);
                 const bool ok = std::fwrite(big.data(), 1, big.size(), f) == big.size();
                 const int err = errno;
                 const bool closed = std::fclose(f) == 0;
                 if (!ok || !closed)
                     throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(ok ? errno : err));
             });
         }},
        {"a writer that throws a write error",
         [&] {
             files::replace_file_with(target, [&](const std::string& tmp) {
                 throw files::WriteError("Cannot write " + tmp + ": no room");
             });
         }},
    };
    write(target, "old");
    for (const Row& row : rows) {
        std::string message, file, reason;
        // Writes beyond 4 kB fail as on a full disk.
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 4096;
        auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
        try {
            row.save();
        } catch (const files::WriteError& e) {
            message = e.what();
            file = e.file;
            reason = e.reason;
        }
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_NE(message.find(target.string()), std::string::npos) << row.name << ": " << message;
        EXPECT_EQ(message.find(".marvane-"), std::string::npos) << row.name << ": " << message;
        EXPECT_EQ(file, target.string()) << row.name;
        EXPECT_EQ(message, "Cannot write " + file + ": " + reason) << row.name;
        EXPECT_EQ(message.find("/proc/"), std::string::npos) << row.name << ": " << message;
        EXPECT_EQ(read(target), "old") << row.name;
        EXPECT_EQ(entries(), 1u) << row.name;
    }
}

// Where the file system makes unnamed files, the content is written into
// one: a crash in the middle of a save leaves nothing behind.
// Without them, the one temporary in the folder has a name of ours.
TEST_P(ReplaceFileTest, WhileTheContentIsWrittenTheFolderHoldsNoTemporary) {
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0 && unnamed())
        GTEST_SKIP() << "no unnamed files on this file system";
    if (probe >= 0)
        ::close(probe);
    const fs::path target = dir / "report.xlsx";
    write(target, "old");
    std::vector<std::string> seen;
    files::replace_file_with(target, [&](const std::string& tmp) {
        write(tmp, "new content");
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != target)
                seen.push_back(e.path().filename().string());
    });
    if (unnamed()) {
        EXPECT_EQ(seen, std::vector<std::string>{});
    } else {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].starts_with(".marvane-") && seen[0].ends_with(".tmp") && seen[0].size() == 19) << seen[0];
    }
    EXPECT_EQ(read(target), "new content");
    EXPECT_EQ(entries(), 1u);
}

// A save killed part-way leaves its named temporary (an unnamed one goes with
// the process); the next save in that folder removes any temporary of ours
// old enough to be a leftover, and nothing else.
TEST_P(ReplaceFileTest, LeftoversOfAKilledSaveGoWithTheNextSaveOnceOld) {
    const fs::path target = dir / "run.csv";
    write(target, "old");
    const pid_t pid = ::fork();
    if (pid == 0) {
        files::replace_file_with(target, [](const std::string& tmp) {
            std::ofstream(tmp, std::ios::binary) << "half";
            ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<fs::path> killed;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != target)
            killed.push_back(e.path());
    ASSERT_EQ(killed.size(), unnamed() ? 0u : 1u);
    EXPECT_EQ(read(target), "old");

    enum Kind { REGULAR, FOLDER, FIFO, LINK };
    struct Row {
        std::string name;
        int age_minutes;
        Kind kind;
        bool removed;
    };
    // Every name kept for one reason alone: the others would let it go.
    std::vector<Row> rows = {
        {".marvane-Fresh1.tmp", 9, REGULAR, false},
        {".marvane-Old123.tmp", 11, REGULAR, true},
        {".marvane-Old12.tmp", 60, REGULAR, false},
        {".marvane-Old12-.tmp", 60, REGULAR, false},
        {"projectA-Run001.tmp", 60, REGULAR, false},  // the pattern's length, another prefix
        {".marvane-abcdef.bak", 60, REGULAR, false},
        {".mvAbc123", 60, REGULAR, false},  // an older style of ours, long gone
        {".marvane-Dir123.tmp", 60, FOLDER, false},
        {".marvane-Fifo12.tmp", 60, FIFO, false},
        {".marvane-Link12.tmp", 60, LINK, false},  // to an old regular file, ".mvAbc123"
    };
    if (!killed.empty())
        rows.push_back({killed[0].filename().string(), 11, REGULAR, true});
    for (const Row& row : rows) {
        const fs::path p = dir / row.name;
        if (row.kind == FOLDER)
            fs::create_directory(p);
        else if (row.kind == FIFO)
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << row.name;
        else if (row.kind == LINK)
            fs::create_symlink(".mvAbc123", p);
        else if (!fs::exists(p))
            write(p, "x");
        const timespec when{std::time(nullptr) - row.age_minutes * 60, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << row.name;
    }
    files::replace_file(target, "new");
    EXPECT_EQ(read(target), "new");
    for (const Row& row : rows)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / row.name)), !row.removed) << row.name;
    EXPECT_EQ(entries(), 1 + std::count_if(rows.begin(), rows.end(), [](const Row& r) { return !r.removed; }));
}

// A rename the system refuses (an ordinary user over root's file in a sticky
// folder) keeps the old file and leaves no temporary.
TEST_P(ReplaceFileTest, ARefusedRenameLeavesNoTemporary) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the file an ordinary user may write but not replace";
    const fs::path target = dir / "shared.csv";
    write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    // 0: written, 1: refused at the rename, 2: refused otherwise.
    const int got = as_ordinary_user({}, [&] {
        try {
            files::replace_file(target, "new");
            return 0;
        } catch (const files::WriteError& e) {
            return std::string(e.what()) == "Cannot replace " + target.string() + ": Operation not permitted" ? 1 : 2;
        }
    });
    EXPECT_EQ(got, 1);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);
}

// Once the rename is done the target holds the new bytes, whatever happens to
// the flush after it: a save is told as failed only when that flush fails, and
// then the message says the file was replaced. A drop folder (0300) may be
// written and entered but not read, so it cannot be opened to flush it.
TEST_P(ReplaceFileTest, AfterTheRenameTheFileHoldsTheNewBytesAndTheMessageSaysSo) {
    static std::atomic<int> fsync_err{0};
    static std::atomic<int> syncfs_err{0};
    files::use_system_calls({
        .fsync_folder = [](int fd) { return fsync_err != 0 ? (errno = fsync_err, -1) : ::fsync(fd); },
        .syncfs = [](int fd) { return syncfs_err != 0 ? (errno = syncfs_err, -1) : ::syncfs(fd); },
    });
    // The ordinary user reaches the folders inside the test's own.
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
    struct Row {
        const char* name;
        mode_t folder_mode;
        int fsync_err;
        int syncfs_err;
        bool told_saved;
    };
    const Row rows[] = {
        {"folder to flush", 0700, 0, 0, true},
        {"drop folder", 0300, 0, 0, true},
        {"folder that cannot be flushed", 0700, EINVAL, 0, true},
        {"failing folder flush", 0700, EIO, 0, false},
        {"drop folder, failing flush", 0300, 0, EIO, false},
    };
    for (const Row& row : rows) {
        fsync_err = row.fsync_err;
        syncfs_err = row.syncfs_err;
        const fs::path folder = dir / "drop";
        ASSERT_TRUE(fs::create_directory(folder)) << row.name;
        const fs::path target = folder / "run.csv";
        write(target, "old");
        ASSERT_EQ(::chmod(folder.c_str(), row.folder_mode), 0) << row.name;
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // 0: told saved, 1: told failed (the error's text, file and reason in
        // the pipe), 2: the folder is out of reach, 3: it can be read after all,
        // 4: the error could not be sent back.
        const int got = as_ordinary_user({folder, target}, [&] {
            if (::access(folder.c_str(), W_OK | X_OK) != 0)
                return 2;
            const int listed = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (listed >= 0)
                ::close(listed);
            if (listed >= 0 && row.folder_mode == 0300)
                return 3;
            try {
                files::replace_file(target, "new");
                return 0;
            } catch (const files::WriteError& e) {
                const std::string told = std::string(e.what()) + "\n" + e.file + "\n" + e.reason;
                return ::write(report[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 1 : 4;
            }
        });
        ::close(report[1]);
        std::string told(4096, '\0');
        const ssize_t n = ::read(report[0], told.data(), told.size());
        told.resize(n > 0 ? static_cast<size_t>(n) : 0);
        ::close(report[0]);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0) << row.name;
        if (got == 3)
            GTEST_SKIP() << "this user reads a folder at 0300 all the same";
        ASSERT_NE(got, 2) << "an ordinary user cannot reach " << folder << ": its parents need o+x";
        EXPECT_EQ(got, row.told_saved ? 0 : 1) << row.name << ": " << told;
        const std::string why = std::strerror(row.fsync_err + row.syncfs_err);
        EXPECT_EQ(told, row.told_saved ? ""
                                       : "Saved " + target.string() + ", but the new content may not be on disk yet: " +
                                             why + "\n" + target.string() +
                                             "\nreplaced, but the new content may not be on disk yet: " + why)
            << row.name;
        EXPECT_EQ(read(target), "new") << row.name;
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(folder), {})), 1u) << row.name;
        fs::remove_all(folder);
    }
}

// Which way a save goes is decided where the unnamed file is asked for: a file
// system that cannot make one gets a named temporary without being told, any
// other refusal fails the save with its reason.
class UnnamedFileRefusedTest : public ReplaceFileTest {};

TEST_P(UnnamedFileRefusedTest, AFileSystemWithoutThemGetsANamedTemporaryAnyOtherRefusalFails) {
    static std::atomic<int> refusal{0};
    static std::atomic<int> asked{0};
    files::use_system_calls({.open_unnamed = [](const char*, int, mode_t) {
        ++asked;
        errno = refusal;
        return -1;
    }});
    struct Row {
        int err;
        bool saved;
    };
    // EOPNOTSUPP from a FAT stick, EISDIR from a kernel older than unnamed files.
    for (const Row row : {Row{EOPNOTSUPP, true}, Row{EISDIR, true}, Row{EINVAL, true}, Row{EACCES, false},
                          Row{ENOSPC, false}}) {
        const std::string reason = std::strerror(row.err);
        const fs::path target = dir / "run.csv";
        write(target, "old");
        refusal = row.err;
        asked = 0;
        std::string tmp_seen;
        std::string message;
        try {
            files::replace_file_with(target, [&](const std::string& tmp) {
                tmp_seen = tmp;
                write(tmp, "new");
            });
        } catch (const files::WriteError& e) {
            message = e.what();
        }
        EXPECT_EQ(asked, 1) << reason;
        if (row.saved) {
            EXPECT_EQ(message, "") << reason;
            EXPECT_EQ(fs::path(tmp_seen).parent_path(), dir) << reason;
            EXPECT_TRUE(fs::path(tmp_seen).filename().string().starts_with(".marvane-")) << reason << ": " << tmp_seen;
        } else {
            EXPECT_EQ(message, "Cannot write " + target.string() + ": " + reason) << reason;
            EXPECT_EQ(tmp_seen, "") << reason << ": the content is not made for a save that cannot be done";
        }
        EXPECT_EQ(read(target), row.saved ? "new" : "old") << reason;
        EXPECT_EQ(entries(), 1u) << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UnnamedFileRefusedTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "UnnamedFiles"; });

INSTANTIATE_TEST_SUITE_P(Files, ReplaceFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnnamedFiles" : "NamedTemporaries";
                         });

} // namespace
