// A message bank as the game's message file lays it out: a 32-byte header,
// the info section at 32 (its size word at its byte 4, the message count at
// its byte 8, 8-byte entries from its byte 16), then the text section, whose
// texts begin 8 bytes in (at 40 + the info section's size).
#pragma once

#include <cstring>
#include <vector>

#include "hosting/types.h"

namespace message_bank_builder {

inline void put32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}

// `texts` each end in 0xFF where the caller puts one; info bytes 4..7 of each
// entry hold 96, 0, 3, 0 (box width and lines).
inline std::vector<u8> bank(const std::vector<std::vector<u8>>& texts) {
    const u32 section = u32(16 + 8 * texts.size() + 4) & ~3u;
    std::vector<u8> b(40 + section, 0);
    std::memcpy(b.data(), "MESGbmg1", 8);
    std::memcpy(b.data() + 32, "INF1", 4);
    put32(b, 36, section);
    b[40] = u8(texts.size());
    b[41] = u8(texts.size() >> 8);
    std::memcpy(b.data() + 32 + section, "DAT1", 4);
    u32 offset = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t e = 48 + 8 * i;
        put32(b, e, offset);
        b[e + 4] = 96;
        b[e + 6] = 3;
        b.insert(b.end(), texts[i].begin(), texts[i].end());
        offset += u32(texts[i].size());
    }
    return b;
}

}  // namespace message_bank_builder
