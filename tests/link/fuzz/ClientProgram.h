#pragma once
// Runs the protocol client through a program read from fuzz input: bytes and
// whole messages from the unit in chunks, the worker's commands, clock steps
// and client steps, one at a time on one thread. The same input always takes
// the same path: the unit's side is played here over loopback (so every byte
// the client waits for is already there), the client never waits for the
// network, and time moves only when the program says so.
#include <cstddef>
#include <cstdint>

// Returns a fingerprint of the path taken: the client's state after every step.
std::uint64_t RunClientProgram(const std::uint8_t* data, std::size_t size);
