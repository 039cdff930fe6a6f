// The run-time side of the generated module data: the walks of the modules'
// tables (fills, layout checks, relinks), the comparison of a layout check, the
// fix-up pass of a level overlay and the two relinks start-up runs.
#include "hosting/modules/module_data.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/modules/level_overlay.h"
#include "hosting/p32.h"
#include "hosting/static_init.h"

void pack_check_distance(const void* symbol, const void* base, s32 expected, const char* message) {
    const auto distance = static_cast<s32>(static_cast<u32>(reinterpret_cast<std::uintptr_t>(symbol) -
                                                            reinterpret_cast<std::uintptr_t>(base)));
    if (distance != expected) std::fprintf(stderr, message, distance);
}

void module_fill_rows(const ModuleDataRow* rows, u32 count, const u8* part) {
    for (u32 k = 0; k < count; ++k) std::memcpy(rows[k].home, part + rows[k].part_offset, rows[k].size);
}

void module_pack_check(const u8* base, const ModulePackCompare* compares, u32 count) {
    for (u32 k = 0; k < count; ++k) pack_check_distance(compares[k].symbol, base, compares[k].expected, compares[k].message);
}

void module_relink_stores(const ModuleRelinkStore* stores, u32 count) {
    for (u32 k = 0; k < count; ++k) {
        const u32 word = static_cast<u32>(reinterpret_cast<std::uintptr_t>(stores[k].value));
        std::memcpy(stores[k].at, &word, 4);
    }
}

void level_overlay_fixup(u8* image, const OverlayFixupPair* pairs, u32 count) {
    for (u32 k = 0; k < count; ++k) {
        const u32 word = p32_narrow(image + pairs[k].target);
        std::memcpy(image + pairs[k].field, &word, 4);
    }
}

// The main module's pointer words are the common module's: ov002 holds the data
// the main program's game code names.
void main_module_relocate() { relink_ov002(); }

void module_relink_generated() { relink_cross_module(); }
