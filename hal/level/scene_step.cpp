// One frame of a scene: the input publication, the game's whole frame (or the
// split tick), the scene carrier, the per-frame probes, the interrupt step and
// the render; the debug menu keeps only the display alive.
#include <cstdio>

#include "hal/boot/cartridge_main.h"
#include "hal/level/t3watch.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/sdat/sound.h"
#include "diag/actors/frame_passes.h"
#include "render/picture/picture_geometry.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pump.h"
#include "host/frame/process_list_pass.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "host/frame/stats/stats_services.h"
#include "hal/sdat/playback/audio_out.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/camera_seat.h"
#include "src/framework/framework.h"
#include "src/scenes/title_scene.h"
#include "src/twod/twod_game.h"
#include "render/twod/screen_compose.h"

namespace {
u8 g_last_latch = 0;
}  // namespace

// A settings file that changed on disk is read again once a frame; its volume,
// when it gives one, becomes the audio master volume at once, as on the level
// path. A scene run re-reads the file itself; a scene frame inside the level
// path (a crossing, the star-select interlude) leaves the re-read to the level
// loop's head, whose other settings must see the change too, and follows the
// re-reads by their count.
void scene_settings_volume_apply() {
    static unsigned seen = settings_reload_generation();
    if (scene_index_from_env() >= 0) settings_hot_reload();
    const unsigned now = settings_reload_generation();
    if (now == seen) return;
    seen = now;
    const int volume = settings_volume();
    if (volume >= 0) audio_set_master_volume(volume);
}

void scene_step(int frame, int full) {
    const bool trace = scene_run_trace();
    // Step 1.
    scene_settings_volume_apply();

    // Step 2.
    sub_panel_frame_input();
    input_publish_frame();
    scene_touch_publish();

    bool whole_frame = false;
    if (full) {
        // Step 3.1.
        data_0209d50c() = 2;
        if (trace) std::fprintf(stderr, "[scene-trace] f%d gx_reset\n", frame);
        gx_reset_arm();
        data_0209d50c() = 0x17;
        CheckSoftResetLatch();
        scene_loop_count_check();
        const u8 latch = soft_reset_latch();
        if (latch != g_last_latch) {
            std::fprintf(stderr,
                         "[loopin2] scene f%d: the soft-reset latch data_0209f1e0 is %s on the scene loop (only a session's fan-out can raise it here)\n",
                         frame, latch ? "UP" : "down again");
            g_last_latch = latch;
        }
        // Step 3.2: the scene carrier.
        static const bool no_carry = switch_present("VORNAX_SCENE_NOCARRY");
        const u16 pending = scene_pending_id();
        // A title asked for by a scene inside the level path is answered by
        // ending the session at the front door (the crossing's quit), so the
        // carrier leaves it pending.
        const bool title_at_front_door = pending == kTitleScene && scene_frame_in_level_running();
        if (!no_carry && pending != kNoScene && scene_spawned_latch() == 0 && !title_at_front_door) {
            const bool spawned = Scene::SpawnIfNecessary();
            const P32<SpawnInfo>* table = profile_table().get();
            std::fprintf(stderr, "[scene] CARRIER: scene %u pending -> SpawnIfNecessary %s (frame %d, progress %u, factory %p)\n",
                         pending, spawned ? "SPAWNED" : "declined", frame, unsigned(spawn_step()),
                         table && table[pending] ? static_cast<void*>(table[pending].get()) : nullptr);
        }
        // Step 3.3 and 3.4. The frame's ticks are timer 0's count and its overflow
        // handler's, which the interrupt step and the timer-0 probe advance: nothing is left to fold.
        k1_teardown_roll();
        if (!k1_split_enabled()) {
            gx_frame_begin();
            clipper_probe(frame, "pre ");
            if (trace) std::fprintf(stderr, "[scene-trace] f%d actor_frame\n", frame);
            k1_host_pass(0);
            whole_frame = true;
            if (void* block = game_graphics_block()) graphics_block_call(block, 1);
        } else {
            k1_list_pass();
        }
        // Step 3.5.
        scene_frame_probes(frame);
    } else {
        OAM::HideAll();  // the ticks go on in the interrupt step below
    }

    // Step 5.
    scene_irq_step();

    // Step 6.
    if (!scene_run_no_render()) {
        if (!whole_frame) {
            gx_frame_begin();
            clipper_probe(frame, "pre ");
            if (trace) std::fprintf(stderr, "[scene-trace] f%d actor_render\n", frame);
            if (void* block = game_graphics_block()) graphics_block_call(block, 1);
        }
        // A wide picture that does not keep the console's shape sees wider than
        // the cull the scene's render seeded.
        if (picture_is_wide && !ppu_qv_aspect()) scene_clipper_widen();
        scene_render_frame(trace, frame);
        clipper_probe(frame, "post");
        if (trace) std::fprintf(stderr, "[scene-trace] f%d render done\n", frame);
    }
    if (full) {
        attract_probe(frame, "rend");
        t3watch_tick(frame, "rend");
    }

    // Steps 7 and 8.
    if (!full) {
        k1_frame_census(frame, "scene");
    } else {
        if (!whole_frame) k1_tree_pass();
        k1_frame_census(frame, "scene");
        snd_frame_drain();
    }
    if (frame == 0) std::fputs("[scene] f0 ticked\n", stderr);
}
