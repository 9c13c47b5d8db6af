#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/tmp/TestDir.h"

namespace fs = std::filesystem;

namespace {

// Set in the environment of this executable run again by the test below:
// "pass" or "fail", how the run's one test ends.
constexpr const char* RUN_VARIABLE = "MARVANE_TEST_DIR_RUN";

struct RunAgain {
    int exit_code = -1;
    std::map<std::string, std::string> said;  // the run's "name=value" lines
    std::string output;
};

// Runs this executable's current test again with extra environment lines and
// collects its standard output.
RunAgain run_again(const std::vector<std::string>& extra_env) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string arg0 = exe, arg1 = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e; ++e) {
        const std::string_view inherited(*e);
        const auto same_name = [&](const std::string& line) {
            return inherited.starts_with(line.substr(0, line.find('=') + 1));
        };
        if (std::none_of(extra_env.begin(), extra_env.end(), same_name)) env_text.emplace_back(inherited);
    }
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);

    RunAgain r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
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
        return;
    }
    const std::string outside = test_dir().parent_path().string();
    struct Row {
        const char* what;
        std::string how;
        int exit_code;
    } rows[] = {
        {"a run whose test passes", "pass", 0},
        {"a run whose test fails", "fail", 1},
        {"another passing run", "pass", 0},
    };
    std::vector<std::string> folders;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // TEST_TMPDIR as a developer or CI might have set it for the whole suite.
        const RunAgain r = run_again({std::string(RUN_VARIABLE) + "=" + row.how, "TEST_TMPDIR=" + outside});
        EXPECT_EQ(r.exit_code, row.exit_code) << r.output;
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
