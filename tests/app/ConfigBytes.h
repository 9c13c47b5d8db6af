#pragma once
// Configuration files built byte by byte in the tests.
#include <cstddef>
#include <cstdint>

#include "records/DataBlock.h"

namespace apptest {

inline void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline Bytes with_u32(Bytes b, std::size_t at, std::uint32_t v) {
    put_u32(b, at, v);
    return b;
}

inline Bytes one_byte_longer(Bytes b) {
    b.push_back(0);
    return b;
}

// An older file: key, the 27-byte settings part with target mode on, `unit`
// and `prgcurr`, then `count` programs of `size` bytes, program k described
// "P" with a target of k x 100 cNm and a maximum of k x 200 cNm.
inline Bytes older_file(int key, int count, int size, std::uint32_t unit, std::uint32_t prgcurr) {
    Bytes b(2 + 27 + static_cast<std::size_t>(count * size), 0);
    b[0] = static_cast<std::uint8_t>(key & 0xFF);
    b[1] = static_cast<std::uint8_t>(key >> 8);
    b[2] = 0xFF;
    put_u32(b, 4, unit);
    put_u32(b, 25, prgcurr);
    for (int k = 1; k <= count; ++k) {
        const std::size_t at = 29 + static_cast<std::size_t>((k - 1) * size);
        b[at] = 'P';
        put_u32(b, at + 31, static_cast<std::uint32_t>(k) * 1000000);
        put_u32(b, at + 39, static_cast<std::uint32_t>(k) * 2000000);
    }
    return b;
}

}  // namespace apptest
