#pragma once
// The test process's own temporary folder, so runs of the suite side by side
// on one machine (two checkouts, CI beside a developer) never meet in the
// shared one.
//
//   int main(int argc, char** argv) {
//       if (!make_test_dir(argv[0])) return 1;   // first thing in every test main
//       ...
//   }
//   std::ofstream(test_dir() / "refused.LMX") << bytes;   // in any test
//
// The folder is made with mkdtemp inside the temporary folder the process
// inherited, and TMPDIR and TEST_TMPDIR then name it: testing::TempDir(),
// std::filesystem::temp_directory_path() and every process a test starts land
// there too (a test executable run again by a test makes its own inside).
// ctest runs each test case as a process of its own, so under ctest the
// folder is the test's own.
#include <filesystem>

// Makes the folder and points the environment at it. It is removed with all
// it holds when the process ends through the end of main or exit(), whether
// its tests passed or not; a forked child that exits leaves it to its parent.
// A folder that cannot be removed is left and named on standard error.
// Returns false, with the reason on standard error, when it cannot be made.
bool make_test_dir(const char* argv0);

// The folder make_test_dir made; throws std::logic_error before that.
const std::filesystem::path& test_dir();
