// The title's allocations (VORNAX_SCENE_TITLE_ALLOC): its graphics and palette
// objects, its other object words, and any of them that lies inside one of the
// two sprite shadow buffers.
#include <cstdint>
#include <cstdio>

#include "hal/level/level_services.h"
#include "hal/level/title_probes.h"
#include "host/settings/env_switch.h"
#include "hosting/p32.h"

namespace {

// Prints the title's object pointers and checks each against both sprite shadows, to show whether
// an object shares memory with sprite entries. The pointers are first gathered from three ranges
// of words in the title, then compared by address, so nothing is read through them. With the
// switch on, each call prints the full list again.
constexpr std::uintptr_t kShadowBytes = 0x400;
constexpr std::uintptr_t kSpriteEntryBytes = 8;

// The object words: four at 0x40..0x4C, nine at 0xA4..0xC4, eight at 0xC8..0xE4.
struct Span {
    u32 first;
    int count;
};
constexpr Span kObjectWords[] = {{0x40, 4}, {0xA4, 9}, {0xC8, 8}};

// The title stores 32-bit pointers, which must be widened before the host can print or compare
// them.
void* word_at(const u8* object, u32 offset) {
    return p32_widen<void>(*reinterpret_cast<const u32*>(object + offset));
}

}  // namespace

void title_alloc_probe() {
    static const bool on = switch_present("VORNAX_SCENE_TITLE_ALLOC");
    if (!on) return;
    const u8* title = title_scene_object();
    if (!title) {
        std::fprintf(stderr, "  [title-alloc] object null\n");
        return;
    }
    const u8* shadow[2] = {title_sprite_shadow(0), title_sprite_shadow(1)};
    const char* shadow_name[2] = {"OAM-A shadow", "OAM-B shadow"};
    std::fprintf(stderr, "  [title-alloc] gfx obj %p  OAM-A shadow %p +0x400  OAM-B shadow %p +0x400\n  [title-alloc] pal objs +0x44 %p  +0x48 %p  +0x4c %p (0x44 bytes each, palette at +4)\n",
                 word_at(title, 0x40), static_cast<const void*>(shadow[0]), static_cast<const void*>(shadow[1]),
                 word_at(title, 0x44), word_at(title, 0x48), word_at(title, 0x4C));
    // The 21 slots are the sum of the counts in kObjectWords (4 + 9 + 8), so a longer table needs
    // larger arrays here.
    char names[21][8];
    void* objects[21];
    int n = 0;
    for (const Span& span : kObjectWords)
        for (int i = 0; i < span.count; ++i, ++n) {
            const u32 offset = span.first + 4u * u32(i);
            std::snprintf(names[n], sizeof names[n], "+0x%03x", offset);
            objects[n] = word_at(title, offset);
            std::fprintf(stderr, "  [title-alloc] obj %-7s %p\n", names[n], objects[n]);
        }
    for (int k = 0; k < n; ++k) {
        const auto at = reinterpret_cast<std::uintptr_t>(objects[k]);
        for (int e = 0; e < 2; ++e) {
            const auto base = reinterpret_cast<std::uintptr_t>(shadow[e]);
            // Null objects and absent shadows are skipped. The range is half open: an object at
            // base + 0x3f8 is reported as entry 127 (0x3f8 / 8), one at base + 0x400 is outside.
            // Only the start address is tested, so an object that begins before the shadow and
            // reaches into it is not reported.
            if (!objects[k] || !base || at < base || at >= base + kShadowBytes) continue;
            std::fprintf(stderr, "  [title-alloc] OVERLAP: object %s (%p) lies inside %s (%p..%p), at buffer offset 0x%03x = OAM entry %u\n",
                         names[k], objects[k], shadow_name[e], static_cast<const void*>(shadow[e]),
                         static_cast<const void*>(shadow[e] + kShadowBytes), unsigned(at - base),
                         unsigned((at - base) / kSpriteEntryBytes));
        }
    }
}
