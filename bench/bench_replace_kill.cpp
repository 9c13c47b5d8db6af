// A save killed at a random moment must leave the target whole and, where the
// file system makes unnamed files, nothing else: a hidden temporary left by a
// crash stays until a later save in its folder, ten minutes on, removes it. Each run kills 100 saving processes per writer at
// random moments and counts what they left. Target: a leftover after at most
// 1 of 100 kills; the target always whole.
//
//   build/bench/bench_replace_kill            (about 10 s)
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "files/ReplaceFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 100;
constexpr std::size_t kBytes = 256 * 1024;

std::string Content(char fill) { return std::string(kBytes, fill); }

bool Whole(const fs::path& target) {
    std::ifstream in(target, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), {}};
    return got.size() == kBytes && got.find_first_not_of(got.front()) == std::string::npos;
}

// Saves for ever, alternating the content, until killed.
[[noreturn]] void SaveForEver(const fs::path& target, bool with_callback) {
    for (char fill = 'a';; fill = fill == 'a' ? 'b' : 'a') {
        const std::string bytes = Content(fill);
        if (with_callback) {
            files::replace_file_with(target, [&](const std::string& tmp) {
                std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                if (!out.flush()) throw std::runtime_error("write failed");
            });
        } else {
            files::replace_file(target, bytes);
        }
    }
}

void BM_KilledSaves(benchmark::State& state) {
    const bool with_callback = state.range(0) == 1;
    std::string templ = (fs::temp_directory_path() / "mvkillXXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = templ;
    const fs::path target = dir / "line4.lmx";
    std::mt19937 rng(12345);
    int leftovers = 0, broken = 0, kills = 0;
    for (auto _ : state) {
        for (int k = 0; k < kKills; ++k) {
            files::replace_file(target, Content('a'));
            const pid_t pid = ::fork();
            if (pid == 0) SaveForEver(target, with_callback);
            // Past the first saves, anywhere in the cycle of one.
            ::usleep(2000 + rng() % 20000);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++kills;
            bool left = false;
            for (const auto& e : fs::directory_iterator(dir)) {
                if (e.path() == target) continue;
                left = true;
                fs::remove(e.path());
            }
            leftovers += left ? 1 : 0;
            broken += Whole(target) ? 0 : 1;
        }
    }
    fs::remove_all(dir);
    state.counters["kills"] = kills;
    state.counters["leftovers"] = leftovers;
    state.counters["broken_targets"] = broken;
}
BENCHMARK(BM_KilledSaves)->Arg(0)->Arg(1)->ArgName("callback")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
