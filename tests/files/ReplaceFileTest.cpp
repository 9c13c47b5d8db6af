#include "files/ReplaceFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "mvfilesXXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }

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

TEST_F(ReplaceFileTest, WritesNewAndReplacesExistingKeepingItsPermissions) {
    const fs::path target = dir / "a.lmx";
    files::replace_file(target, std::string("one\0two", 7));
    EXPECT_EQ(read(target), std::string("one\0two", 7));
    ::chmod(target.c_str(), 0640);
    files::replace_file(target, "second");
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(mode(target), 0640u);
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
}

TEST_F(ReplaceFileTest, OwnerOnlyFileIsUnreadableToOthers) {
    const fs::path target = dir / "secret.lmx";
    write(target, "old");
    ::chmod(target.c_str(), 0644);
    files::replace_file(target, "1234", {.owner_only = true});
    EXPECT_EQ(mode(target), 0600u);
}

TEST_F(ReplaceFileTest, FailedWriteLeavesOldFileAndNoTemporary) {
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

TEST_F(ReplaceFileTest, RefusedTargetsThrowAndChangeNothing) {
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

TEST_F(ReplaceFileTest, LongestNameWorksBecauseTheTemporaryNameIsShort) {
    const fs::path target = dir / (std::string(251, 'r') + ".csv");
    files::replace_file(target, "x");
    EXPECT_EQ(read(target), "x");
}

TEST_F(ReplaceFileTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir / "real");
    write(dir / "real" / "f.png", "old");
    fs::create_symlink("real/f.png", dir / "link.png");
    files::replace_file(dir / "link.png", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(read(dir / "real" / "f.png"), "new");
    EXPECT_EQ(files::resolve_target(dir / "link.png"), (dir / "real" / "f.png").string());
}

TEST_F(ReplaceFileTest, NewFileFollowsTheUmask) {
    const mode_t old = ::umask(027);
    files::replace_file(dir / "n.csv", "x");
    ::umask(old);
    EXPECT_EQ(mode(dir / "n.csv"), 0640u);
}

} // namespace
