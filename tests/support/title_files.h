// Builders of the title engine's synthetic 2D files and message files, for
// the tests and the fuzz harness's seeds.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "hosting/types.h"

namespace title_files {

inline void put16(std::vector<u8>& b, size_t at, u32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}
inline void put32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A 2D file of the given chunks (each its data; tag "CHNK").
inline std::vector<u8> file2d(const std::vector<std::vector<u8>>& chunks) {
    std::vector<u8> f(16, 0);
    put16(f, 14, static_cast<u32>(chunks.size()));
    for (const auto& data : chunks) {
        const size_t at = f.size();
        f.resize(at + 8 + data.size());
        std::memcpy(&f[at], "CHNK", 4);
        put32(f, at + 4, static_cast<u32>(8 + data.size()));
        std::memcpy(&f[at + 8], data.data(), data.size());
    }
    return f;
}

// First-chunk data of a palette of rows x columns colours numbered from 1.
inline std::vector<u8> palette_chunk(u16 rows, u16 columns) {
    std::vector<u8> d(8 + 2u * rows * columns, 0);
    put16(d, 0, rows);
    put16(d, 2, columns);
    for (u32 i = 0; i < static_cast<u32>(rows) * columns; ++i) put16(d, 8 + 2 * i, i + 1);
    return d;
}
inline std::vector<u8> chars_chunk(u8 width, u8 height, bool eight_bit) {
    std::vector<u8> d(12 + (eight_bit ? 64u : 32u) * width * height, 0x5A);
    d[0] = width;
    d[4] = height;
    d[8] = eight_bit ? 1 : 0;
    return d;
}
inline std::vector<u8> map_chunk(u16 width, u16 height) {
    std::vector<u8> d(16 + 2u * width * height, 0);
    put16(d, 0, width);
    put16(d, 2, height);
    for (u32 i = 0; i < static_cast<u32>(width) * height; ++i) put16(d, 16 + 2 * i, 0x1000 + i);
    return d;
}

// A message file of the strings (ASCII written as 16-bit characters), with
// index entries of `entry_bytes` bytes (the entry size field is 8 x that).
inline std::vector<u8> messages(const std::vector<std::string>& strings, u32 entry_bytes = 4) {
    std::vector<u8> f(32, 0);
    put32(f, 12, 2);
    const size_t index = f.size();
    f.resize(index + 16 + entry_bytes * strings.size(), 0);
    put32(f, index, 0x494E4631);
    put32(f, index + 4, static_cast<u32>(16 + entry_bytes * strings.size()));
    put16(f, index + 10, entry_bytes * 8);
    while (f.size() % 4) f.push_back(0);
    put32(f, index + 4, static_cast<u32>(f.size() - index));
    const size_t dat = f.size();
    f.resize(dat + 8, 0);
    put32(f, dat, 0x44415431);
    u32 offset = 0;
    for (size_t i = 0; i < strings.size(); ++i) {
        put32(f, index + 16 + entry_bytes * i, offset);
        for (char ch : strings[i]) {
            f.push_back(static_cast<u8>(ch));
            f.push_back(0);
        }
        f.push_back(0);
        f.push_back(0);
        offset += 2 * static_cast<u32>(strings[i].size() + 1);
    }
    put32(f, dat + 4, static_cast<u32>(f.size() - dat));
    return f;
}

}  // namespace title_files
