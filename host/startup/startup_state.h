// What start-up hands to the frame loop. Everything here lives for the whole
// process.
#pragma once

#include "hosting/types.h"

struct StartupState {
    // Host pointers to the game objects the entrance (or the legacy boot) made.
    void* player = nullptr;
    void* camera = nullptr;
    void* stage = nullptr;
    // The game window and its presentation surface, or none (headless runs).
    void* window = nullptr;
    void* surface = nullptr;
    // The level model's file: from the level boot's result, 0x797 for the
    // legacy boot.
    unsigned level_model_file = 0;

    long selftest_frames = 0;   // VORNAX_WINDOW_SELFTEST, 0 when unset
    u64 comms_stop_round = 0;   // VORNAX_COMMS_STOP_ROUND, read only for self-tests
    bool spawn = true;          // unless VORNAX_LEGACY_BOOT or VORNAX_BOOT_NOSPAWN
    bool legacy = false;        // VORNAX_LEGACY_BOOT
    int local_character = 0;    // 0..3
    int camera_mode = 0;
    long frame = 0;             // frame counter, 0 at loop entry

    int run_mode = 0;
    int run_button_key = 0;
    int run_button_pad = 0;
    int mouse_capture = 0;
    bool trace_camera = false;  // VORNAX_TRACE_CAM
    bool old_camera = false;    // VORNAX_OLD_CAMERA

    bool overlay = false;        // VORNAX_OVERLAY (F3 toggles it later)
    bool overlay_trace = false;  // VORNAX_OVERLAY_TRACE
    bool menu_open = false;      // VORNAX_MENU
    long menu_at = -1;           // VORNAX_MENU_AT, -1 when unset

    // The legacy spawn position in world units.
    int spawn_x = 0, spawn_y = 960, spawn_z = 1000;
};

// The character names of start-up and hotkey messages, by index.
inline const char* character_name(int index) {
    static const char* const names[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
    return names[index & 3];
}
