// The sprite-tail hold (VORNAX_SCENE_OAM_TAIL_ZERO): sprite entries n..127 of
// both engines' title shadows are cleared every scene frame, after the frame
// built them and before they are uploaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/level/level_services.h"
#include "hal/level/title_probes.h"
#include "platform/env.h"

namespace {

constexpr int kSpriteEntries = 128;
constexpr int kSpriteEntryBytes = 8;

// The first entry held, or -1 when the hold is off (unset, empty, not a number
// or outside 0..127).
int first_held() {
    static const int first = [] {
        const char* v = env_get("VORNAX_SCENE_OAM_TAIL_ZERO");
        if (!v || !*v) return -1;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end == v || n < 0 || n >= kSpriteEntries) return -1;
        std::fprintf(stderr, "  [title-oam] holding shadow entries %d..127 at zero on both engines\n", int(n));
        return int(n);
    }();
    return first;
}

}  // namespace

void sprite_tail_hold() {
    const int first = first_held();
    if (first < 0) return;
    static bool counted[2] = {false, false};
    for (int engine = 0; engine < 2; ++engine) {
        u8* shadow = title_sprite_shadow(engine);
        if (!shadow) continue;
        u8* tail = shadow + first * kSpriteEntryBytes;
        const std::size_t bytes = std::size_t(kSpriteEntries - first) * kSpriteEntryBytes;
        if (!counted[engine]) {
            counted[engine] = true;
            unsigned nonzero = 0;
            for (std::size_t i = 0; i < bytes; ++i) nonzero += tail[i] != 0;
            std::fprintf(stderr, "  [title-oam] engine %c shadow tail carried %u nonzero byte(s) AFTER the build, before the upload\n",
                         engine ? 'B' : 'A', nonzero);
        }
        std::memset(tail, 0, bytes);
    }
}
