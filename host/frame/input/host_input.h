// host/frame/input: what the frame loop reads of the keyboard, the mouse and
// the pad on the game's behalf each pass: the host hotkeys (statistics
// overlay, full screen, character cycle, savestates), the capture of a new run
// button, the console key word composed from the bindings and the pad, and the
// keys that steer the host camera modes. Keys are read through the host key
// reader and the bindings (render/input), so nothing is read while the window
// lacks focus, a rollback replays or a menu owns input. Calls render/input,
// render/window, host/settings, hal/savestate and, through
// input_step_services.h, the game's player and camera, the self-test, the
// debug menu, the front end and online play.
//
// Start: the camera mode is chosen on the loop's first pass. Stop: none. No
// registers are hooked. State: the hotkey latches live in FramePass; the
// status toast, the run-button capture and the host camera keys' state are
// process-wide statics of their units here, main thread only.
#pragma once

#include "hosting/types.h"
#include "render/input/pad.h"

struct FramePass;

// ---- Hotkeys (hotkeys.cpp) ----

// F3, F11/F12, F4, F8, F9 on their presses.
void hotkeys_step(FramePass& pass);
// After a restore: the census and the re-seat of the references.
void census_and_reseat(FramePass& pass, const char* label);

// ---- Status toast (run_capture.cpp) ----

constexpr int kToastFrames = 120;
// Shows a text (at most 63 characters) over the picture for 120 frames.
void status_toast_set(const char* text);
const char* status_toast_text();
// The frames the toast is still shown (the drawing counts it down).
int& status_toast_frames();

// ---- Run-button capture (run_capture.cpp) ----

// Armed by the menus: the next key or pad button becomes the run button.
void run_capture_arm();
bool run_capture_armed();
// One pass of the capture: the key the window captured (0: none) and the pad.
void run_capture_step(int captured_key, bool pad_present, const PadState& pad);

// ---- Host camera keys (camera_keys.cpp) ----

// What the camera-mode keys keep from pass to pass.
struct HostCameraKeys {
    bool chosen = false;        // the mode was chosen on the first pass
    // The orbit of modes 0 and 1 (mode 3 keeps its heading in yaw).
    u16 yaw = 0;
    s32 pitch = 0;              // -0x1000..0x3A00
    s32 distance = 0;           // 20.12, 0x30000..0x2000000
    bool distance_set = false;  // zoomed: the game camera's distance no longer followed
    // Mode 2: the camera key word published for the player's input step.
    u16 camera_key_word = 0;
    // VORNAX_OLD_CAMERA.
    float orbit_yaw = 0.0f, orbit_pitch = 0.13f;
};
HostCameraKeys& host_camera_keys();
// The camera mode from CameraMode and the camera switches (the last set wins).
int camera_mode_choose(bool selftest);
// The cycle key and the mode's keys for one pass; mouse motion and wheel as
// taken this pass.
void camera_keys_step(FramePass& pass, bool pad_present, const PadState& pad, int mouse_dx, int mouse_dy, int wheel);
// The camera key word of mode 2 for the player's input step.
u16 host_camera_key_word();

// ---- Analog walk (analog_walk.cpp) ----

// What the input step knows of the pass for the publication: a self-test runs,
// the player's movement is frozen (a menu, the pause screen, the ZUMEL cam's
// look mode).
void analog_walk_gate_set(bool selftest, bool frozen);
// Once per game frame after the controller update: the camera shoulder word
// into the local player's held and pressed words, the records copied for the
// Player states, and the left stick as an analog walk in the analog run mode
// (or under VORNAX_FORCE_ANALOG).
void analog_walk_publish();
// The walk of a left stick (x right, y up): past its dead zone of 7849 a
// magnitude 0..4096 and its x and y (y toward the screen's top as negative
// z), and the stick's angle.
struct AnalogWalk {
    bool walks = false;
    s16 magnitude = 0, x = 0, y = 0;
    u16 angle = 0;
};
AnalogWalk analog_walk_of(s32 left_x, s32 left_y);
// The older orbit camera's yaw and pitch in radians.
void orbit_angles(float* yaw, float* pitch);

// ---- Input step and key words (input_step.cpp) ----

// What the input step read this pass, for the key words.
struct HostInputPass {
    bool pad_present = false;
    PadState pad{};
};
const HostInputPass& host_input_pass();
void host_input_step(FramePass& pass);
void key_words_build(FramePass& pass);
// The console key word from this pass's input.
u16 console_key_word(FramePass& pass, bool pad_present, const PadState& pad);

// Test hook: forgets the toast, the capture, the camera keys' state and the
// self-test's scripted-input switches (read again on their next use).
void host_input_reset_for_test();
