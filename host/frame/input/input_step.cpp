// The host input of a pass: the mouse, the pad, the run-button capture, the
// menus' input, the mouse capture and the camera keys; then the console key
// word and the host key word.
#include <cmath>
#include <cstdio>

#include "hal/boot/cartridge_main.h"
#include "host/debug_menu/debug_menu.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/frame_pump.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "src/camera/camera_services.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/selftest/selftest.h"
#include "host/settings/settings.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/mouse.h"
#include "render/input/pad_backend.h"
#include "render/input/pad_learn.h"
#include "render/input/stylus.h"
#include "frontend/menu/menu_services.h"

namespace {

constexpr int kVkEscape = 0x1B, kVkC = 0x43;
constexpr s32 kWalkStick = 12000;
constexpr u16 kQvA = 0x01, kQvB = 0x02, kQvSelect = 0x04, kQvStart = 0x08;
constexpr u16 kQvRight = 0x10, kQvLeft = 0x20, kQvUp = 0x40, kQvDown = 0x80, kQvY = 0x800;
// The game action of C in the console camera mode: the button word's bit the
// conversion turns into L.
constexpr u32 kCameraButton = 0x4000;
enum RunMode { kRunButton = 0, kRunAnalog = 1, kRunAuto = 2 };

HostInputPass g_pass;
StartupState* g_state = nullptr;  // the frame loop's, from its first pass

bool menus_open(const FramePass& p) { return p.state.menu_open || host_menu_hold() || pause_menu_open(); }
bool selftest(const FramePass& p) { return p.state.selftest_frames != 0; }
// The frame the cross-check hands to a reader of the scripted input.
s32 probe_frame(const char* reader) { return frame_crosscheck_read(host_frame_count(), reader); }

}  // namespace

const HostInputPass& host_input_pass() { return g_pass; }

// None while a scene's frame runs in the level's place: the level's Player
// was torn down with it and comes back with the next level's boot.
void* frame_loop_player() {
    return g_state && !scene_frame_in_level_running() ? g_state->player : nullptr;
}

namespace {
// A host camera mode taken over by the frame: the orbit snapped or seeded from
// the game camera as the mode needs.
void take_camera_mode(StartupState& s, int camera_mode) {
    s.camera_mode = camera_mode;
    if (s.camera_mode == 0) hostcam_target_snap();
    if (s.camera_mode != 2) hostcam_follow_seed(s.camera);
}
}  // namespace

void pause_options_apply(int camera_mode, int run_mode) {
    if (!g_state) return;
    StartupState& s = *g_state;
    if (camera_mode != s.camera_mode) {
        take_camera_mode(s, camera_mode);
        std::fprintf(stderr, "[cam] mode %s\n", camera_mode_name(s.camera_mode));
    }
    s.run_mode = run_mode;
}

// The host's camera modes need a frame with a game camera to orbit.
bool hostcam_modes_available() { return g_state && g_state->camera; }

void hostcam_set_mode(int mode) {
    if (!hostcam_modes_available() || mode < 0 || mode > 3) return;
    take_camera_mode(*g_state, mode);
}

// The run mode lives in the settings file, which the walk reads every frame;
// the run button stays as it is.
void host_run_mode_apply(int mode) {
    if (mode < 0 || mode > 2) return;
    settings_save_run_mode(mode, settings_run_button_key(), settings_run_button_pad());
    if (g_state) g_state->run_mode = mode;
}

void host_input_step(FramePass& p) {
    StartupState& s = p.state;
    g_state = &s;
    int dx = 0, dy = 0;
    mouse_motion_take(&dx, &dy);
    const int wheel = mouse_wheel_take();
    // The mouse's button over the bottom screen, or a scripted or injected
    // touch, becomes this frame's stylus sample; the input phase's frame input
    // reads it from the touch ring.
    touch_frame_mark();
    stylus_touch_frame();

    PadState pad{};
    bool present = pad_get_state(&pad);
    pad_focus_gate(&present, &pad, p.focused);
    host_pad_script(static_cast<int>(s.frame), &present, &pad);
    pad_layout_learn_frame(&present);
    if (!present) pad = PadState{};
    g_pass.pad_present = present;
    g_pass.pad = pad;

    if (run_capture_armed()) run_capture_step(key_capture_take(), present, pad);
    debug_menu_set_open(s.menu_open);
    debug_menu_input(present, pad);
    s.menu_open = debug_menu_is_open();
    debug_menu_release_filter(present, &pad);
    g_pass.pad = pad;
    mouse_set_capture(s.window, s.mouse_capture != 0 && p.focused && !menus_open(p));
    camera_keys_step(p, present, pad, dx, dy, wheel);
    analog_walk_gate_set(selftest(p), menus_open(p) || camera_stage_view().pauseOpen ||
                                          (s.camera_mode == 3 && zumel_cam().look));
}

u16 console_key_word(FramePass& p, bool present, const PadState& pad) {
    StartupState& s = p.state;
    if (menus_open(p)) return 0;
    u16 key = 0;

    // Walk: the bindings, the left stick and the pad's walk rows.
    if (!(s.camera_mode == 3 && zumel_cam().look)) {
        const s32 lx = present ? pad.left_x : 0, ly = present ? pad.left_y : 0;
        int vertical = 0, horizontal = 0;
        if (bindings_key_action_down(0) || bindings_key_action_down(4) || ly > kWalkStick ||
            (present && bindings_pad_action_down(pad, 0)))
            vertical += 1;
        if (bindings_key_action_down(1) || bindings_key_action_down(5) || ly < -kWalkStick ||
            (present && bindings_pad_action_down(pad, 1)))
            vertical -= 1;
        if (bindings_key_action_down(2) || bindings_key_action_down(6) || lx < -kWalkStick ||
            (present && bindings_pad_action_down(pad, 2)))
            horizontal -= 1;
        if (bindings_key_action_down(3) || bindings_key_action_down(7) || lx > kWalkStick ||
            (present && bindings_pad_action_down(pad, 3)))
            horizontal += 1;
        selftest_walk_override(p, &vertical, &horizontal);
        if (vertical > 0) key |= kQvUp;
        if (vertical < 0) key |= kQvDown;
        if (horizontal < 0) key |= kQvLeft;
        if (horizontal > 0) key |= kQvRight;
    }

    // The action bindings and the pad through the host input mapping; the run
    // bit only in the button run mode.
    const int run_mode = selftest(p) ? kRunButton : settings_run_mode();
    u32 buttons = keys_buttons_word(present, pad);
    if (run_mode != kRunButton) buttons &= ~0x0800u;
    if (s.camera_mode == 2 && !s.old_camera && host_key_down(kVkC)) buttons |= kCameraButton;
    key |= static_cast<u16>(buttons_to_qv_keys(buttons));
    if (run_mode == kRunAuto) {
        key |= kQvY;
    } else if (run_mode == kRunAnalog && present && comms_fanout_enabled()) {
        const double deflection = std::hypot(static_cast<double>(pad.left_x), static_cast<double>(pad.left_y));
        if (deflection > 32767.0 || (deflection - 7849.0) / 24918.0 >= 0.87) key |= kQvY;
    }

    if (bindings_key_action_down(12) ||
        (host_key_down(kVkEscape) && game_modal_state_active() && !host_menu_owns_escape()) ||
        (present && bindings_pad_key_down(pad, 4)))
        key |= kQvStart;
    if (bindings_key_action_down(13) || (present && bindings_pad_key_down(pad, 5))) key |= kQvSelect;

    key |= selftest_key_bits(p);
    key |= static_cast<u16>(probe_input_bits(probe_frame("input-probe-bits")) & (kQvA | kQvB));
    return key;
}

void key_words_build(FramePass& p) {
    probe_input_apply(probe_frame("input-probe"));
    const u16 key = console_key_word(p, g_pass.pad_present, g_pass.pad);
    u16 host = key;
    if (!menus_open(p)) host |= probe_input_bits(probe_frame("input-probe-raw"));
    p.key_word = key;
    p.host_key_word = host;
    comms_conductor_frame(host);
}
