// The run-time side of the generated module data: the comparison of a layout
// check, the fix-up pass of a level overlay and the two relinks start-up runs.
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
