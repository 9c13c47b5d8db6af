#pragma once
// Runs the protocol client through a program read from fuzz input: bytes and
// whole messages from the unit in chunks, the worker's commands, clock steps
// and client steps, one at a time on one thread. The same input always takes
// the same path: the unit's side is played here over loopback (so every byte
// the client waits for is already there), the client never waits for the
// network, and time moves only when the program says so.
//
// Downloads, uploads and tightenings run to their end, and what the client
// hands on (records, samples with their times, peak text, statistics, result
// information, reset and upload flags, and the bytes it sends back) is
// compared with what the unit's bytes said:
//
//   ClientRun run = RunClientProgram(data, size);
//   if (!run.mismatch.empty()) std::abort();
#include <cstddef>
#include <cstdint>
#include <string>

struct ClientRun {
    // A fingerprint of the path taken: the client's state after every step.
    std::uint64_t path = 0;
    // The first difference between what the client handed on and what the
    // unit sent; empty when there was none.
    std::string mismatch;
};

ClientRun RunClientProgram(const std::uint8_t* data, std::size_t size);
