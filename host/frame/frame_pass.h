// The frame loop's state for the life of the loop, which the steps of one pass
// share: the hotkeys and host input, the probes and self-test steps, and the
// world render read and write it.
#pragma once

#include "host/startup/startup_state.h"
#include "hosting/types.h"

struct FramePass {
    explicit FramePass(StartupState& startup) : state(startup) {}

    // Player, camera, Stage, window, self-test figures, the frame counter
    // (`state.frame`), the debug menu's open flag and the host camera mode.
    StartupState& state;

    bool first_pass = true;      // the pass under way is the loop's first
    bool focused = true;         // the window-focus latch
    bool replaying = false;      // a rollback replay runs in this pass
    bool split_tick = false;     // the tick chosen in this pass
    bool ticked = false;         // the game ticked in this pass
    bool replay_steps = false;   // a replayed frame's state steps ran in its tick
    bool reseated = false;       // a level change was re-seated in this pass
    bool soft_reset_answered = false;

    // Edge latches of the hotkeys (F3, F11/F12, F4, F8, F9, the camera cycle):
    // whether the key was down in the previous pass.
    bool hotkey_latch[8] = {};

    // The collision mesh of the booted level.
    void* collision_mesh = nullptr;

    // Key words of the pass: the console key word, the host key word and the
    // previous pass's console key word.
    u16 key_word = 0;
    u16 host_key_word = 0;
    u16 previous_keys = 0;

    // Millisecond stamps: the frame's start and the running statistics stage.
    double frame_start_ms = 0.0;
    double stage_start_ms = 0.0;

    // The Stage's behaviour run count at the previous pass.
    u32 stage_runs = 0;
    // The Stage's render count taken before this pass drew (before a
    // whole-frame tick, or by the world render after a split tick): the Stage
    // has not rendered while its count still equals it.
    u32 stage_renders = 0;
    // The cutscene camera is live in this pass (a cutscene script runs and
    // VORNAX_NO_CUTSCENE_CAM is unset).
    bool cutscene_camera = false;

    // Play-log lines: passes that ran them, and what they last printed.
    int line_passes = 0;
    u32 last_state_word = 0;
    u16 last_pad_keys = 0, last_raw_keys = 0;
    u16 last_own_pad_keys = 0, last_own_raw_keys = 0;

    // The player's position kept for the next pass (the safety net's walls).
    bool have_previous_position = false;
    s32 previous_position[3] = {};

    // Frame-foot probes: frames still to go through the idle wait directly or
    // through the game's own sleep.
    long wait_probe = 0;
    long sleep_probe = 0;

    // The run summary's counts of the frame foot: passes that raised the
    // frame-wait flag, frame feet taken by each probe, by the game's own sleep
    // of the cartridge loop and in all, and sound steps run after the wait.
    u64 wait_flag_raises = 0;
    long wait_probe_feet = 0;
    long sleep_probe_feet = 0;
    int rom_sleep_feet = 0;
    int feet = 0;
    int sound_after_wait = 0;
};
