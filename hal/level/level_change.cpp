// The level change: teardown, reaping of the looping sounds, release of the
// shared models and the level's files, the per-level reset, the star-select
// interlude, the sublevel bookkeeping and the boot of the next level in the
// same Stage; the release of a pending scene the host declines; the debug level
// select's warps.
#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/level/course_hooks.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_crossing.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_record.h"
#include "hal/level/level_services.h"
#include "host/settings/env_switch.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/actors/common/level_exit.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "hal/sdat/sound_game_services.h"

namespace {

// The crossing mark, kept in the image so that a savestate carries it.
struct CrossingMarkWords {
    // While set, level_change_apply may build a new Stage when none is current; it clears the mark
    // once the level boot has returned.
    bool on;
};
VX_IMAGE_BAND_OBJECT(CrossingMarkWords, vornax_band_crossing_mark, 16);
// Holds -1 while no debug-row fade is under way, otherwise the scene id that
// debug_row_fade_pending hands out until debug_row_fade_done clears it.
int g_debug_fade_scene = -1;
// The level's collision image captured at the per-level reset for its late
// free, kept in the image so that a savestate carries it (the image lies in
// the game heap).
struct CapturedKclWords {
    P32<void> image;
    // Set and cleared together with the image pointer: level_state_reset captures,
    // level_stage_release and level_kcl_forget drop both.
    bool captured;
};
VX_IMAGE_BAND_OBJECT(CapturedKclWords, vornax_band_captured_kcl, 16);
CapturedKclWords& kcl() { return vornax_band_captured_kcl; }

// Bit n of the mask stands for level 36 + n. 0x2A15 has bits 0, 2, 4, 9, 11 and 13 set, which
// gives levels 36, 38, 40, 45, 47 and 49; level 37 shifts it to 0x150A, whose low bit is 0. The
// range test comes first so that the shift count stays within 0 to 13.
bool is_six(int level) {
    return level >= 36 && level <= 49 && ((0x2A15u >> (level - 36)) & 1);
}

// The argument is a printf format that must hold two %d, the live count before and after the stop.
// Nothing is printed when both are zero.
void looping_sound_reap(const char* line) {
    const int before = looping_sounds_live();
    looping_sounds_stop_all();
    const int after = looping_sounds_live();
    if (before || after) std::fprintf(stderr, line, before, after);
}

// The seven state words a hand-over resets: the texture upload windows (A
// 0..0x20000, B 0x20000..0x40000, nothing cleared, the palette top 0x18000).
void state_words_reset() { InitTexVramAllocators(0x40000, 0x18000); }

}  // namespace

void crossing_mark_set(bool on) { vornax_band_crossing_mark.on = on; }
bool crossing_mark() { return vornax_band_crossing_mark.on; }

// Returns 1 only when a pending id was really replaced by kNoScene. The switch is read once, on
// the first call, and while it is present the id stays in place and the answer is 0.
int scene_latch_release(const char* reason) {
    static const bool keep = switch_present("VORNAX_SCENE_LATCH");
    u16& pending = scene_pending_id();
    if (pending == kNoScene) return 0;
    if (keep) {
        std::fprintf(stderr, "  [scene] pending scene %u KEPT (%s): VORNAX_SCENE_LATCH=1 is holding the pre-fix behaviour\n",
                     pending, reason);
        return 0;
    }
    std::fprintf(stderr,
                 "  [scene] pending scene %u released to the 0x187 sentinel (%s): the port declined the spawn, so it completes Scene::SpawnIfNecessary's other half\n",
                 pending, reason);
    pending = kNoScene;
    return 1;
}

void pending_scene_release(const char* reason) { scene_latch_release(reason); }

// Works from both the current and the pending level, so the reset is decided before current_level
// is overwritten. The pending level goes to -1 last, which makes a further level_change_apply
// return at once.
void sublevel_bookkeeping() {
    LevelWords& w = game_level_words();
    const int c = w.pending_level;
    // A move between two levels of one course, with reason 0, no versus mode and neither course 29
    // nor one of the six levels, keeps the death table and the counters.
    const bool reset = w.versus_mode == 1 || w.pending_reason == 2 || is_six(c) || GetCourseOfLevel(c) == 29 ||
                       GetCourseOfLevel(c) != GetCourseOfLevel(w.current_level);
    if (reset) {
        const int coins_before = *player_coin_count(0);
        const int red_before = static_cast<int>(red_coin_word());
        const int silver_before = *player_silver_stars(0);
        u32* table = defeated_object_table();
        for (int i = 0; i < 48; ++i) table[i] = 0;
        red_coin_word() = 0;
        // Coins can outlive a reset that clears the rest. Entering level 38 with versus_mode 0 and
        // reason 0 zeroes the silver stars and red coins of 16 players but leaves their coin
        // counts; versus mode clears the coins in every case.
        const bool coins = w.versus_mode == 1 || (!is_six(c) && w.pending_reason != 1);
        for (int p = 0; p < 16; ++p) {
            *player_silver_stars(p) = 0;
            *player_red_coins(p) = 0;
            if (coins) *player_coin_count(p) = 0;
        }
        if (switch_present("VORNAX_DEATH_WATCH"))
            std::fprintf(stderr,
                         "  [deathtab] sublevel clear: course %d -> %d, reason %d -- the death table and the per-player counters are back to zero (coins %d -> %d, red coins %d -> 0, silver stars %d -> 0)\n",
                         GetCourseOfLevel(w.current_level), GetCourseOfLevel(c), w.pending_reason, coins_before,
                         *player_coin_count(0), red_before, silver_before);
    }
    if (w.pending_reason == 1) {
        w.previous_level = w.current_level;
        w.previous_entrance = kNoPreviousEntrance;
    }
    // Runs before current_level moves on, so it is given the level being left.
    course_set_from_level(w.current_level);
    w.current_level = w.pending_level;
    w.current_entrance = w.pending_entrance;
    w.current_act = w.pending_act;
    w.pending_level = -1;
}

void level_state_reset() {
    const bool trace = switch_present("VORNAX_TRACE_LEVEL");
    void* collider = level_collision_owner();
    const auto* record = static_cast<const LvlOverlay*>(level_boot_result());
    const unsigned handle = record ? record->kcl : 0;
    // The image to free comes from the collider; the handle in the level record serves the trace
    // messages only.
    void* image = collider ? collider_kcl_file(collider) : nullptr;
    if (image) {
        kcl().image = image;
        kcl().captured = true;
        if (trace)
            std::fprintf(stderr, "  [lvl] captured the level's KCL for a late free: handle %u ptr %p (the collider's kclFile)\n",
                         handle, image);
    } else if (trace) {
        if (collider)
            std::fprintf(stderr, "  [lvl] the collider holds no KCL for handle %u\n", handle);
        else
            std::fprintf(stderr, "  [lvl] no KCL to capture (handle %u, collider %p)\n", handle, collider);
    }
    level_tables_clear();
    LevelWords& w = game_level_words();
    w.level_part = 255;
    // The current level is still the one being left, because level_change_apply calls
    // sublevel_bookkeeping after this reset.
    if (w.current_level == 1) archive_slot_unload(7);
    if (switch_present("VORNAX_CARDFS")) cardfs_exit_census("level teardown, CleanupResources:108");
}

// Second half of the late free begun in level_state_reset. It needs the old level's boot result,
// so it has to run before level_boot_run, which stores null there first.
void level_stage_release(void* stage) {
    if (kcl().captured && kcl().image) {
        void* const image = kcl().image;
        u16 magic = 0;
        u32 size = 0;
        const bool readable = heap_block_magic(image, &magic, &size);
        // The block is freed only if its header can be read and still carries 0x5544. Any other
        // value is taken as a block that the heap already got back, and freeing it again is
        // avoided.
        if (readable && magic == 0x5544) {
            std::fprintf(stderr, "  [lvl] releasing the level's KCL: ptr %p size %u (registry cleared, nothing else owns it)\n",
                         image, size);
            heap_block_free(image);
        } else {
            std::fprintf(stderr, "  [lvl] KCL block %p already reclaimed (magic %04x); not freeing\n", image, magic);
        }
    }
    // Cleared on both branches, so that the next change does not try the same pointer again.
    kcl().image = nullptr;
    kcl().captured = false;
    stage_level_release(stage, level_boot_result());
}

// For an image that has already been freed elsewhere: nothing is freed here, only the references
// are dropped, so that level_stage_release does not free it a second time. Returns 1 if the
// capture, the collision owner or both were dropped.
int level_kcl_forget(void* image) {
    int dropped = 0;
    if (kcl().captured && image == kcl().image.get()) {
        kcl().captured = false;
        kcl().image = nullptr;
        dropped = 1;
    }
    // The owner is forgotten whether or not its file is this image; the comparison only words the
    // message.
    if (void* collider = level_collision_owner()) {
        std::fprintf(stderr,
                     "  [lvl] the Stage's own teardown freed the level's KCL image %p; forgetting the collider %p (its kclFile %s the image)\n",
                     image, collider, collider_kcl_file(collider) == image ? "was" : "was not");
        level_collision_owner_forget();
        dropped = 1;
    }
    return dropped;
}

void shared_models_release() {
    for (int i = 0; i < 12; ++i) shared_model_release(i);
    shadow_cylinder_release();
}

// Tears the old level down, moves the pending level into the current one and boots it in the
// Stage. The order matters: actors go before the shared models and files, and the Stage's level
// data is released just before the new boot.
int level_change_apply() {
    LevelWords& w = game_level_words();
    if (w.pending_level < 0) return 0;
    const int old_level = w.current_level;
    const u32 free_before = game_heap_free();
    const int level = w.pending_level;
    // Tested before any teardown, so a declined change leaves the running level standing. The
    // request is withdrawn, and the player is freed from the exit's pull and given control again,
    // since no boot will do it.
    if (!level_is_mounted(level)) {
        std::fprintf(stderr,
                     "  [lvl] level %d (overlay %d, LVL_Overlay QV 0x%08x) is NOT MOUNTED in this build -- the handoff is real, the mount is the level-boot seam (port_level_mount_register)\n",
                     level, rom_level_overlay_number(level), rom_level_overlay_address(level));
        w.pending_level = -1;
        s32 at[3] = {};
        if (exit_pull_release(at))
            std::fprintf(stderr, "  [lvl] the exit had him 768 units in: pull released, put back at the painting (%d, %d, %d)\n",
                         at[0], at[1], at[2]);
        if (player_control_hand_back())
            std::fputs("  [lvl] control handed back to the player (Player::Unk_020ca150, the ROM's own way out of SetNoControlState)\n",
                       stderr);
        return 0;
    }

    std::fprintf(stderr, "[lvl] change: level %d -> %d, entrance %u, reason %u\n", old_level, level, w.pending_entrance,
                 w.pending_reason);
    // Read before the release on the next line overwrites it with kNoScene; starsel_interlude
    // still needs to know which scene was pending.
    const u16 scene_at_start = scene_pending_id();
    scene_latch_release("a level change is being applied");
    const double start = host_ms_now();

    level_teardown();
    looping_sound_reap("  [lvl] looping-sound reap (Scene::BeforeCleanupResources): %d live -> %d\n");
    if (stage_current()) shared_models_release();
    ReleaseSceneFileList();
    state_words_reset();
    wipe_meshes_free();

    const u32 free_torn = game_heap_free();
    level_state_reset();
    starsel_interlude(scene_at_start);
    sublevel_bookkeeping();
    level_current_record(w.current_level);

    // Fetched only now, after the interlude. A missing Stage is rebuilt only under the crossing
    // mark; otherwise the function returns 0 with the old level already torn down and the pending
    // level already consumed.
    void* stage = stage_current();
    if (!stage && vornax_band_crossing_mark.on) {
        stage = stage_seat_build();
        std::fprintf(stderr, "  [lvl] the level-to-scene crossing destroyed the Stage; this entry builds a new one: %p\n", stage);
    }
    if (!stage) {
        std::fputs("  [lvl] no Stage: the change needs the real boot (VORNAX_LEGACY_BOOT is on)\n", stderr);
        return 0;
    }
    level_stage_release(stage);
    lvl_perf_add(0, host_ms_now() - start);
    level_boot_run(stage_collision_mesh(stage), 1);
    vornax_band_crossing_mark.on = false;

    const u32 free_after = game_heap_free();
    // The unsigned difference wraps and the cast turns it into a signed change: 1000 bytes before
    // and 900 after give 4294967196, printed as -100.
    std::fprintf(stderr, "[lvl] level %d up. heap free: %u before, %u torn down, %u after (net %+d)\n", level, free_before,
                 free_torn, free_after, static_cast<int>(free_after - free_before));
    std::fprintf(stderr, "[lvl] root heap free: %u, level %d up\n", heap_total_free(Memory::root_heap()), level);
    lvl_perf_report();
    return 1;
}

// Queues the row's level through LoadLevelNoReturn and starts a white fade; it boots nothing
// itself. Returns 0 for a row outside the table or one that names a scene, before any game state
// is touched.
int debug_row_warp(int row) {
    int level = -1, entrance = 0;
    if (row < 0 || row >= kDebugRows) return 0;
    if (!debug_row(row, &level, &entrance)) {
        std::fprintf(stderr, "  [title] row %d is a scene sentinel (%d), not a level\n", row, level);
        return 0;
    }
    game_level_words().versus_mode = 0;
    LoadLevelNoReturn(level, entrance, 1, 0);
    ResetPlayerStats();
    object_slots_reset(game_player_count());
    Scene::StartSceneFade(4, 0, 0);
    fade_colour_word() = 0x7FFF;
    g_debug_fade_scene = 4;
    color_fade_start(16, 1, 0x7FFF);
    std::fprintf(stderr, "[title] row %d -> level %d entrance %d, scene fade to %d (white)\n", row, level, entrance, 4);
    // Only a notice: the fade goes on, and level_change_apply later declines the level and
    // withdraws the request.
    if (!level_is_mounted(level))
        std::fprintf(stderr, "  [title] row %d is level %d (overlay %d), which is not mounted in this build -- the fade ran, the change poll will decline the boot\n",
                     row, level, rom_level_overlay_number(level));
    return 1;
}

// The scene pointer may be null when the caller only wants to know whether a fade is running; it
// is left unwritten when the answer is 0.
int debug_row_fade_pending(int* scene) {
    if (g_debug_fade_scene < 0) return 0;
    if (scene) *scene = g_debug_fade_scene;
    return 1;
}

// Ends what debug_row_warp began and also drops the scene id still pending, so that it is not
// acted on once the level is up.
void debug_row_fade_done() {
    g_debug_fade_scene = -1;
    scene_latch_release("the scene fade is done and the level is up");
}

// The looping sounds a level change or a hand-over reaps: the live entries of the game's
// looping-sound table, and the stop of every entry.
int looping_sounds_live() { return looping_sound_census(looping_sound_table()).live; }
void looping_sounds_stop_all() { LoopingSound_StopAll(looping_sound_table()); }
