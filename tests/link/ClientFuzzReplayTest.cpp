// The fuzz target's seed corpus, replayed: every program in it runs to its
// end without a fault (the sanitizer builds make this bite for memory) and
// with the client handing on just what the unit sent, and a second run of the
// same input takes the same path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/link/fuzz/ClientProgram.h"

TEST(ClientFuzzReplay, SeedCorpusRunsThrough) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(MARVANE_FUZZ_CORPUS))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << MARVANE_FUZZ_CORPUS;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
        const ClientRun first = RunClientProgram(data.data(), data.size());
        EXPECT_EQ(first.mismatch, "");
        EXPECT_EQ(RunClientProgram(data.data(), data.size()).path, first.path);
    }
}
