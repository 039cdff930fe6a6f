// The frame loop's poll of a pending level: the wait for the installed fader
// (at most 68 frames), then the level change.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_crossing.h"
#include "hal/level/level_services.h"
#include "hosting/image_band.h"

namespace {
constexpr int kFadeBackstop = 68;
// The wait in progress and its frame count span frames of the world, so
// they travel with the image.
struct ExitFadeWait {
    // Polls held back so far in this wait.
    int waited;
    // Set once the wait has been announced, so its line prints once.
    bool waiting;
};
VX_IMAGE_BAND_OBJECT(ExitFadeWait, vx_exit_fade_wait, 16);
}  // namespace

// Level 0 is a real level, so any value from 0 up counts as pending.
int level_change_pending() {
    if (game_level_words().pending_level >= 0) return 1;
    return stage_marked_for_scene();
}

int level_exit_fade() {
    LevelWords& w = game_level_words();
    if (w.pending_level < 0) {
        // The crossing may set a pending level; w is a reference, so the second test sees the new
        // value.
        if (stage_marked_for_scene()) level_to_scene_crossing();
        if (w.pending_level < 0) return 0;
    }
    // Starts at the end value, 4096.
    s32 interp = 4096;
    const bool fader = installed_fader_interp(&interp);
    // All conditions must hold to wait; if one fails, the change goes ahead in this same call. A
    // fader that never ends holds 68 polls, and the 69th gets through.
    if (fader && interp != 4096 && stage_current() && level_is_mounted(w.pending_level) && vx_exit_fade_wait.waited < kFadeBackstop) {
        if (!vx_exit_fade_wait.waiting)
            std::fprintf(stderr,
                         "  [lvl] exit fade: level %d requested; waiting for the installed fader %p (interp %d) to reach its end, as dScene_c::BeforeBehavior does\n",
                         w.pending_level, reinterpret_cast<void*>(static_cast<uintptr_t>(installed_fader_word())),
                         interp);
        vx_exit_fade_wait.waiting = true;
        ++vx_exit_fade_wait.waited;
        return 0;
    }
    if (vx_exit_fade_wait.waiting)
        std::fprintf(stderr, "  [lvl] exit fade: level %d answered after %d frame(s) (%s)\n", w.pending_level, vx_exit_fade_wait.waited,
                     vx_exit_fade_wait.waited >= kFadeBackstop ? "BACKSTOP: the fader never reached its end"
                     : fader && interp == 4096  ? "the installed fader is at its end"
                                                : "nothing to wait for");
    // Cleared before the change, so the next request starts with a full count.
    vx_exit_fade_wait.waiting = false;
    vx_exit_fade_wait.waited = 0;
    const int result = level_change_apply();
    // Released whatever the result was, so a declined change does not leave the latch held.
    scene_latch_release("the level change has been serviced (or declined) and the port spawns no scene for it");
    return result;
}
