// libFuzzer entry: the input is a program for the client (ClientProgram.h).
#include <cstddef>
#include <cstdint>

#include "tests/link/fuzz/ClientProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunClientProgram(data, size);
    return 0;
}
