// The frame pump: one idle turn per emulated video frame while the game sleeps
// (or one per tick at the foot of the host loop), and the frame routine that
// runs a scene's frames while a level is torn down.
#include "host/frame/frame_pump.h"

#include <cstdlib>

#include "hal/boot/cartridge_main.h"
#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/pacer.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/quit_message.h"
#include "host/frame/stats/frame_stats.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"
#include "host/frame/world/world_render.h"
#include "hal/level/scene_boot.h"

namespace {

u64 g_idle_turns = 0;
// Raised while a scene's frame runs in place of the level's (see
// scene_frame_in_level_running).
int g_scene_frames_running = 0;

// VORNAX_WINDOW_SELFTEST set to a non-zero number (read once).
bool window_selftest_running() {
    static const bool running = [] {
        const char* v = env_get("VORNAX_WINDOW_SELFTEST");
        return v && std::strtol(v, nullptr, 10) != 0;
    }();
    return running;
}

// Paces unless rollback is re-simulating a frame it does not show, or a window
// self-test runs without VORNAX_PACE_SELFTEST.
void pace_when_shown() {
    if (rollback_is_replaying() && !rollback_replay_presents()) return;
    if (window_selftest_running() && pace_selftest_enabled() == 0) return;
    frame_pacer();
}

}  // namespace

u64 frame_idle_turns() { return g_idle_turns; }

int frame_idle_turn() {
    ++g_idle_turns;
    frame_stats_rates();
    frame_stats_cpu();
    frame_stats_gpu();
    perf_log_sample(0);
    frame_fps_report();
    perf_mark("inside the frame pump (an idle turn)");
    Pacer& pacer = process_pacer();
    pacer.set_divider_override(rom_loop_enabled() ? 1 : 0);
    pace_when_shown();
    pacer.set_divider_override(0);
    return 1;
}

namespace {

// The frame's statistics and its sample of the performance log, as a scene
// run feeds them.
void crossing_frame_feed() {
    frame_stats_count_scene_tick();
    frame_stats_rates();
    frame_stats_cpu();
    frame_stats_gpu();
    perf_log_sample(1);
}

}  // namespace

bool scene_frame_in_level_running() { return g_scene_frames_running != 0; }

int scene_crossing_frame(int frame) {
    // No level is played while the scene runs: the level loop's Player is
    // torn down, and a key the scene takes (Start confirms a star) is not the
    // level's pause.
    struct Running {
        Running() { ++g_scene_frames_running; }
        ~Running() { --g_scene_frames_running; }
    } running;
    // A scene run's window, else the window the level presents in (a level
    // started from the menu or the level path): the scene is drawn there and
    // paced as the level is.
    void* window = scene_window_slot();
    const bool level_window = !window;
    if (!window) window = picture_hand_off_window();
    if (!window) {
        // Headless, the crossing still answers the quit message (a terminate
        // signal): it ends the run as a closed window does.
        if (message_pump()) return 1;
        scene_step(frame, 1);
        crossing_frame_feed();
        return 0;
    }
    int stacked = dual_screen_layout();
    void* picture = host_picture();
    // The scene's picture is the one the hand-off presents: in the stacked
    // layout the stacked image its present step builds (the window's own
    // source), otherwise the scene's picture itself, in place of any other
    // current picture (the front end's, the level path's).
    AlternatePicture scene{static_cast<const u32*>(picture), PICTURE_STRIDE, picture_width, picture_height};
    void* previous = picture_alternate_set(stacked ? nullptr : &scene);
    if (int closed = scene_window_messages(window, frame); closed != 0) {
        picture_alternate_set(previous);
        // The level's window was closed: the level loop ends on the quit
        // message too, rather than booting the next level in it.
        if (level_window) post_quit_message();
        return closed;
    }
    bool menu = host_menu_hold();
    scene_step(frame, menu ? 0 : 1);
    scene_present(window, stacked, picture);
    if (menu) snd_frame_drain();
    crossing_frame_feed();
    frame_fps_report();
    pace_when_shown();
    picture_alternate_set(previous);
    return 0;
}
