#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child/ChildRun.h"
#include "tests/support/tmp/TestDir.h"

namespace fs = std::filesystem;

namespace {

// Set in the environment of this executable run again by the test below:
// "pass" or "fail", how the run's one test ends.
constexpr const char* RUN_VARIABLE = "MARVANE_TEST_DIR_RUN";

struct RunAgain {
    std::string end;                            // "exit 0", "exit 1"...
    bool played = false;                        // the run said it played its test to the end
    std::map<std::string, std::string> said;    // the run's "name=value" lines
    std::string output;
};

// Runs this executable's current test again with extra environment lines and
// collects its output.
RunAgain run_again(const std::vector<std::string>& extra_env, const std::string& row) {
    ChildRun child(extra_env);
    RunAgain r;
    r.end = child.wait_end(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    r.output = child.output();
    r.played = child.played(row);
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos && !line.starts_with("["))
            r.said[line.substr(0, eq)] = line.substr(eq + 1);
    return r;
}

}  // namespace

TEST(TestDir, IsEveryTemporaryFolderTheProcessNames) {
    ASSERT_TRUE(fs::is_directory(test_dir()));
    EXPECT_TRUE(test_dir().filename().string().starts_with("marvane-test_support-")) << test_dir();
    EXPECT_EQ(testing::TempDir(), test_dir().string() + "/");
    EXPECT_EQ(fs::temp_directory_path(), test_dir());
    EXPECT_EQ(std::getenv("TMPDIR"), test_dir().string());
}

// Each row is this executable run again from here: its folder is its own,
// inside ours (a process a test starts stays inside), whatever the run
// inherits as the temporary folder of tests, and gone once the run ends,
// whether its test passed or failed.
TEST(TestDir, EachRunMakesItsOwnAndRemovesItAtItsEnd) {
    if (const char* how = std::getenv(RUN_VARIABLE)) {
        std::cout << "folder=" << test_dir().string() << "\n"
                  << "gtest=" << testing::TempDir() << "\n"
                  << "std=" << fs::temp_directory_path().string() << std::endl;
        std::ofstream(test_dir() / "refused.LMX") << "a file the run leaves behind";
        fs::create_directories(test_dir() / "marvane_widgets_nopictures" / "inner");
        if (std::string_view(how) == "fail") ADD_FAILURE() << "this run fails on purpose";
        say_played(how);
        return;
    }
    const std::string outside = test_dir().parent_path().string();
    struct Row {
        const char* what;
        std::string how;
        const char* end;
    } rows[] = {
        {"a run whose test passes", "pass", "exit 0"},
        {"a run whose test fails", "fail", "exit 1"},
        {"another passing run", "pass", "exit 0"},
    };
    std::vector<std::string> folders;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // TEST_TMPDIR as a developer or CI might have set it for the whole suite.
        const RunAgain r = run_again({std::string(RUN_VARIABLE) + "=" + row.how, "TEST_TMPDIR=" + outside}, row.how);
        EXPECT_EQ(r.end, row.end) << r.output;
        EXPECT_TRUE(r.played) << "the run never played its test\n" << r.output;
        const fs::path folder = r.said.count("folder") ? r.said.at("folder") : "";
        ASSERT_FALSE(folder.empty()) << r.output;
        EXPECT_EQ(folder.parent_path(), test_dir());
        EXPECT_EQ(r.said.at("gtest"), folder.string() + "/");
        EXPECT_EQ(r.said.at("std"), folder.string());
        EXPECT_FALSE(fs::exists(folder)) << "left after the run";
        for (const std::string& earlier : folders) EXPECT_NE(folder.string(), earlier);
        folders.push_back(folder.string());
    }
}

TEST(TestDir, AForkedChildThatExitsLeavesTheFolderToItsParent) {
    std::ofstream(test_dir() / "kept") << "still here";
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid == 0) std::exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::exists(test_dir() / "kept"));
    fs::remove(test_dir() / "kept");
}
