// Level-edits files: read, checked and applied to a synthetic level whose
// object tables end at a guard page of main memory (a read past them faults),
// then dumped. The arena's fill mark must stay inside the arena.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "mods/level_edits/level_edits.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint32_t kEnd = 0x02380000, kSpan = 0x1000;

struct Level {
    std::uint8_t* base = nullptr;
    LevelHeader* header = nullptr;
    std::vector<std::uint8_t> stock;
};

void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// A misc table and two areas' tables, each with a few sub-tables of every
// type and two stars, the level header last, against the guard page.
Level& level() {
    static Level l = [] {
        Level made;
        made.base = fuzz_guarded_span(kEnd, kSpan);
        std::uint8_t* at = made.base;
        auto take = [&](std::uint32_t n) {
            std::uint8_t* p = at;
            at += (n + 3) & ~3u;
            return p;
        };
        std::uint32_t tables[3];
        const std::uint8_t bytes[] = {0x00, 0x01, 0x05, 0x20, 0x25, 0xA1};
        for (std::uint32_t& table : tables) {
            std::uint8_t* descs = take(8 * sizeof bytes);
            for (std::size_t k = 0; k < sizeof bytes; ++k) {
                const std::uint32_t size = (bytes[k] & 31) == 5 ? 8 : 16;
                std::uint8_t* entries = take(2 * size);
                for (std::uint32_t b = 0; b < 2 * size; ++b) entries[b] = std::uint8_t(b * 7 + k);
                descs[8 * k] = bytes[k];
                descs[8 * k + 1] = 2;
                put32(descs + 8 * k + 4, p32_narrow(entries));
            }
            std::uint8_t* t = take(8);
            t[0] = sizeof bytes;
            put32(t + 4, p32_narrow(descs));
            table = p32_narrow(t);
        }
        std::uint8_t* areas = take(24);
        put32(areas, tables[1]);
        put32(areas + 12, tables[2]);
        // The header ends exactly at the guard page.
        at = made.base + kSpan - sizeof(LevelHeader);
        made.header = reinterpret_cast<LevelHeader*>(at);
        made.header->mainList = tables[0];
        made.header->areaTable = p32_narrow(areas);
        made.header->areaCount = 2;
        made.header->flags = 5u << 4;
        made.stock.assign(made.base, made.base + kSpan);
        fuzz_level_data_set(made.base, made.base + kSpan);
        return made;
    }();
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    Level& l = level();
    std::memcpy(l.base, l.stock.data(), kSpan);
    static const std::string path = fuzz_scratch() + "/edits.lvlm";
    fuzz_write(path, data, size);
    static const bool env = setenv("VORNAX_STAGE_MOD", path.c_str(), 1) == 0 && setenv("VORNAX_STAGE_MOD_DUMP", "1", 1) == 0;
    (void)env;
    stage_mod_reset_for_tests();
    const int file_level = size > 5 ? data[5] : 0;
    // Twice: a later mount of the level reuses the copies of the first.
    for (int mount = 0; mount < 2; ++mount) {
        std::memcpy(l.base, l.stock.data(), kSpan);
        stage_mod_on_mount(file_level, l.header);
        if (level_edit_arena_used() > kLevelEditArenaBytes) fuzz_finding("the arena's fill mark passed the arena");
    }
    return 0;
}
