// libFuzzer entry: the input is a program for the client (ClientProgram.h). A
// wrong hand-over is a finding just as a crash is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/link/fuzz/ClientProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ClientRun run = RunClientProgram(data, size);
    if (!run.mismatch.empty()) {
        std::fprintf(stderr, "client handed on something the unit did not send: %s\n", run.mismatch.c_str());
        std::abort();
    }
    return 0;
}
