// The demo course's level data (level 1, in overlay 9's image) as the demo set
// lays it: the image from the level overlays' load address to its last byte,
// the header's place, and the entries of the level's own sub-tables, for the
// level-edits tests and the fuzz harness that applies level edits to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/demo_set.h"

namespace demo_course {

inline constexpr std::uint32_t kOverlay = 9;
inline constexpr std::uint32_t kLevel = 1;
// The header's place, where the overlay's mount rows look for it.
inline constexpr std::uint32_t kHeader = 0x02112BDC;
inline constexpr std::uint32_t kLoad = DemoSet::kLevelLoad;

[[noreturn]] inline void refuse(const std::string& what) {
    std::fprintf(stderr, "FATAL: demo course: %s\n", what.c_str());
    std::abort();
}

// The overlay's image from kLoad to the end of its last patch (the rest of the
// image is zero).
inline std::vector<std::uint8_t> image() {
    char source[8];
    std::snprintf(source, sizeof source, "ov%03u", kOverlay);
    std::vector<std::uint8_t> out;
    bool header = false;
    for (const DemoPatch& p : demo_set().patches()) {
        if (p.source != source) continue;
        if (out.size() < p.source_offset + p.bytes.size()) out.resize(p.source_offset + p.bytes.size());
        std::memcpy(out.data() + p.source_offset, p.bytes.data(), p.bytes.size());
        header = header || p.source_offset == kHeader - kLoad;
    }
    if (!header) refuse("no level header at its place in the overlay's image");
    return out;
}

inline std::uint32_t rd32(const std::vector<std::uint8_t>& img, std::uint32_t address) {
    const std::uint64_t at = std::uint64_t{address} - kLoad;
    if (address < kLoad || at + 4 > img.size()) refuse("a pointer outside the image");
    std::uint32_t v;
    std::memcpy(&v, img.data() + at, 4);
    return v;
}

// One sub-table of the level's main list (its misc table): its kind byte
// (type and star), its entries' bytes.
struct SubTable {
    std::uint8_t kind_byte = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> entries;
};

// The main list's sub-tables, in order.
inline std::vector<SubTable> misc_tables(const std::vector<std::uint8_t>& img) {
    const std::uint32_t list = rd32(img, kHeader + 4);
    const std::uint32_t count = rd32(img, list) & 0xFFFF, descs = rd32(img, list + 4);
    std::vector<SubTable> out;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t word = rd32(img, descs + 8 * k), records = rd32(img, descs + 8 * k + 4);
        SubTable t;
        t.kind_byte = static_cast<std::uint8_t>(word);
        t.count = (word >> 8) & 0xFF;
        const std::uint32_t type = t.kind_byte & 31u;
        const std::uint32_t size = type == 5 ? 8 : type <= 1 ? 16 : 0;
        if (size && t.count) {
            const std::uint64_t at = std::uint64_t{records} - kLoad;
            if (records < kLoad || at + std::uint64_t{t.count} * size > img.size()) refuse("a sub-table outside the image");
            t.entries.assign(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + t.count * size));
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The level's own entrances (the misc table's type-1 sub-table).
inline SubTable entrances(const std::vector<std::uint8_t>& img) {
    for (const SubTable& t : misc_tables(img))
        if ((t.kind_byte & 31u) == 1) return t;
    refuse("the level has no entrance table");
}

}  // namespace demo_course
