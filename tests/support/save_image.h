// A save chip image as the game's save blocks lay it out: 8 KiB erased to
// 0xFF, and each block written twice, at slot x 128 and again 4 KiB on, as
// its 16-bit checksum, the magic "qv pello" and its payload.
#pragma once

#include <cstring>
#include <vector>

#include "hosting/types.h"

namespace save_image {

inline constexpr u32 kChipBytes = 0x2000;
inline constexpr u32 kFileRecordBytes = 68;
inline constexpr char kMagic[8] = {'q', 'v', ' ', 'p', 'e', 'l', 'l', 'o'};

// The sum of the magic's bytes, then for each payload byte a rotate left by
// one and an exclusive or.
inline u16 checksum(const std::vector<u8>& payload) {
    u16 sum = 0;
    for (char c : kMagic) sum = u16(sum + u8(c));
    for (u8 b : payload) sum = u16(u16(sum << 1 | sum >> 15) ^ b);
    return sum;
}

inline std::vector<u8> blank() { return std::vector<u8>(kChipBytes, 0xFF); }

inline void write_block(std::vector<u8>& chip, u32 slot, const std::vector<u8>& payload) {
    const u16 sum = checksum(payload);
    for (u32 copy : {slot * 128, slot * 128 + kChipBytes / 2}) {
        chip[copy] = u8(sum);
        chip[copy + 1] = u8(sum >> 8);
        std::memcpy(chip.data() + copy + 2, kMagic, 8);
        std::memcpy(chip.data() + copy + 10, payload.data(), payload.size());
    }
}

// A save file's record as a new file starts it: the tag "8000", bit 3 of the
// unlock word, character 3.
inline std::vector<u8> new_file_record() {
    std::vector<u8> r(kFileRecordBytes, 0);
    std::memcpy(r.data(), "8000", 4);
    r[8] = 0x08;
    r[65] = 3;
    return r;
}

}  // namespace save_image
