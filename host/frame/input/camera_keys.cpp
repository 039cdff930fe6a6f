// The host camera modes' keys: the mode chosen on the first pass and cycled by
// its key, and per mode the keys, stick and mouse that steer it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/world/host_camera.h"
#include "host/frame/selftest/selftest.h"
#include "host/frame/stats/stats_services.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"

namespace {

// Turns one pass of keys, pad and mouse into camera steering. camera_keys_step clears the camera
// key word, then either hands the pass to the older orbit or settles the mode, lets the cycle key
// change it and calls the handler of the mode in force. Modes 0 and 1 move the orbit kept in
// host_camera_keys, mode 2 leaves a key word there, and mode 3 passes flags to zumel_cam_input.
constexpr int kVkF1 = 0x70, kVkC = 0x43, kVkF = 0x46, kVkR = 0x52, kVkV = 0x56;
// Slots 0 to 4 of the pass's latches are taken by the hotkeys in hotkeys.cpp; sharing one would
// let one key swallow another's press.
constexpr int kLatchCycle = 5;
constexpr int kTurnLeftRow = 11, kTurnRightRow = 12;
constexpr s32 kStick = 10000;
constexpr s32 kPitchMin = -0x1000, kPitchMax = 0x3A00;
// In 20.12 these limits are 48 and 8192 units.
constexpr s32 kDistanceMin = 0x30000, kDistanceMax = 0x2000000;


bool menus_open(const FramePass& p) { return p.state.menu_open || host_menu_hold(); }

bool turn_left(bool pad_present, const PadState& pad) {
    return bindings_row_down(kTurnLeftRow) || (pad_present && bindings_pad_action_down(pad, kTurnLeftRow));
}
bool turn_right(bool pad_present, const PadState& pad) {
    return bindings_row_down(kTurnRightRow) || (pad_present && bindings_pad_action_down(pad, kTurnRightRow));
}

// Runs once, since chosen then stays set until host_input_reset_for_test clears it. Mode 2 needs
// no seed because it does not use the host's orbit.
void choose_mode(FramePass& p) {
    StartupState& s = p.state;
    s.camera_mode = camera_mode_choose(s.selftest_frames != 0);
    if (s.camera_mode != 2) hostcam_follow_seed(s.camera);
    host_camera_keys().chosen = true;
}

void cycle(FramePass& p, bool pad_present, const PadState& pad) {
    StartupState& s = p.state;
    bool down = host_key_down(kVkF1);
    // In mode 3 the right thumb button sets kZumelClose instead, so there F1 alone cycles on.
    if (s.camera_mode != 3 && pad_present && (pad.buttons & kPadButtonRightThumb)) down = true;
    const bool fire = down && !p.hotkey_latch[kLatchCycle];
    // Stored before the early return, so that a release is recorded too and a held key fires once.
    p.hotkey_latch[kLatchCycle] = down;
    if (!fire) return;
    s.camera_mode = (s.camera_mode + 1) % 4;
    if (s.camera_mode == 0) hostcam_target_snap();
    if (s.camera_mode != 2) hostcam_follow_seed(s.camera);
    std::fprintf(stderr, "[cam] mode %s\n", camera_mode_name(s.camera_mode));
}

// Mode 3: the frame's input flags and look input steer the ZUMEL cam.
void zumel_keys(FramePass& p, bool pad_present, const PadState& pad, int wheel) {
    void* player = p.state.player;
    const s16 rx = pad_present ? pad.right_x : 0, ry = pad_present ? pad.right_y : 0;
    u8 flags = 0;
    if (turn_left(pad_present, pad) || rx < -kStick) flags |= kZumelLeft;
    if (turn_right(pad_present, pad) || rx > kStick) flags |= kZumelRight;
    if (host_key_down(kVkR) || ry > kStick || wheel > 0) flags |= kZumelUp;
    if (host_key_down(kVkF) || ry < -kStick || wheel < 0) flags |= kZumelDown;
    if (host_key_down(kVkC)) flags |= kZumelBehind;
    if (bindings_key_action_down(8) || bindings_key_action_down(9) ||
        (pad_present && (bindings_pad_key_down(pad, 0) || bindings_pad_key_down(pad, 1))))
        flags |= kZumelAction;
    if (host_key_down(kVkV) || (pad_present && (pad.buttons & kPadButtonRightThumb))) flags |= kZumelClose;
    // While a cutscene runs, or without a player who can look, this is false; the null test must
    // come before the call that takes the player.
    const bool still = !cutscene_running() && player && player_can_look(player);

    float lx = pad_present ? pad.left_x / 32767.0f : 0.0f, ly = pad_present ? pad.left_y / 32767.0f : 0.0f;
    // Keys add to the stick, so opposite keys cancel, and a full stick with its key reaches about
    // 2.0.
    if (bindings_key_action_down(2)) lx -= 1.0f;
    if (bindings_key_action_down(3)) lx += 1.0f;
    if (bindings_key_action_down(0)) ly += 1.0f;
    if (bindings_key_action_down(1)) ly -= 1.0f;
    zumel_cam_input(player, p.state.camera, player ? player_facing_angle(player) : 0, flags, still, lx, ly);
}

// Mode 2: the camera key word the player's input step adds to its keys.
u16 console_camera_word(bool pad_present, const PadState& pad) {
    const bool swapped = settings_swap_camera_turn() == 1;
    // With the setting at 1 a left turn sends 0x200, otherwise 0x100. The self-test's orbit below
    // adds 0x100 whatever the setting.
    const u16 left_bit = swapped ? 0x200 : 0x100, right_bit = swapped ? 0x100 : 0x200;
    const s16 rx = pad_present ? pad.right_x : 0;
    u16 word = 0;
    if (bindings_row_down(kTurnLeftRow) || rx < -kStick || (pad_present && bindings_pad_action_down(pad, kTurnLeftRow)))
        word |= left_bit;
    if (bindings_row_down(kTurnRightRow) || rx > kStick || (pad_present && bindings_pad_action_down(pad, kTurnRightRow)))
        word |= right_bit;
    if (selftest_orbit()) word |= 0x100;
    return word;
}

// Modes 0 and 1: yaw, pitch and distance of the orbit.
void analog_keys(FramePass& p, bool pad_present, const PadState& pad, int dx, int dy, int wheel) {
    HostCameraKeys& k = host_camera_keys();
    StartupState& s = p.state;
    const int sign = settings_swap_camera_turn();
    bool turned = false;
    // The orbit keeps the game camera's distance until the player zooms.
    if (s.camera && !k.distance_set) k.distance = hostcam_follow_distance(s.camera);
    const s32 rx = pad_present ? pad.right_x : 0, ry = pad_present ? pad.right_y : 0;

    s32 yaw = k.yaw;
    // Stick and mouse are summed before the sign is applied, so the turn setting reverses both
    // alike. Pitch takes no sign.
    if (const s32 t = (hostcam_stick_turn(rx, 0x400) + dx) * sign; t != 0) {
        yaw += t;
        turned = true;
    }
    // Vertical mouse motion also counts as steering and holds off the pull behind the player for
    // this pass.
    if (dy != 0) turned = true;
    s32 pitch = k.pitch + dy - hostcam_stick_turn(ry, 0x200);
    if (host_key_down(kVkR)) pitch += 0x80;
    if (host_key_down(kVkF)) pitch -= 0x80;
    k.pitch = std::clamp(pitch, kPitchMin, kPitchMax);
    if (bindings_row_down(kTurnLeftRow)) {
        yaw -= 0x200 * sign;
        turned = true;
    }
    if (bindings_row_down(kTurnRightRow)) {
        yaw += 0x200 * sign;
        turned = true;
    }

    // Positive z moves the camera away. The pad's turn rows zoom here, while the same rows on the
    // keyboard side turn the orbit.
    int z = -wheel;
    if (pad_present && bindings_pad_action_down(pad, kTurnLeftRow)) --z;
    if (pad_present && bindings_pad_action_down(pad, kTurnRightRow)) ++z;
    if (z != 0) {
        // Each step is 1/32 of the current distance: at 0x40000 one wheel notch forward takes off
        // 0x2000 and leaves 0x3E000. The sum is 64 bits wide so that it cannot overflow before the
        // clamp.
        const s64 d = s64{k.distance} + s64{z} * (k.distance >> 5);
        k.distance = static_cast<s32>(std::clamp<s64>(d, kDistanceMin, kDistanceMax));
        k.distance_set = true;
    }

    if (host_key_down(kVkC) && s.player) {
        // Half a turn from the facing angle puts the orbit behind the player at once; marking it
        // as a turn keeps the easing below from running in the same pass.
        yaw = static_cast<u16>(player_facing_angle(s.player) + 0x8000);
        turned = true;
    }

    // A running player pulls the analog orbit behind himself.
    if (s.camera_mode == 0 && !turned && s.player) {
        PlayerFrameView v{};
        if (player_frame_view(s.player, &v) && (v.forward_speed > 0x2000 || v.forward_speed < -0x2000)) {
            // The cast to s16 gives the shorter way round to the point behind the player. Facing 0
            // with yaw 0x7000 gives d = 0x1000, so yaw gains 4096 / 20 = 204. Differences up to
            // 0x800 are left alone, and the step is held to 0x200 per pass.
            const s32 d = static_cast<s16>(static_cast<u16>(player_facing_angle(s.player) - static_cast<u16>(yaw) + 0x8000));
            if (d > 0x800 || d < -0x800) yaw += std::clamp(d / 20, -0x200, 0x200);
        }
    }
    // The cast wraps the sum to one full turn of 0x10000, so the steps above need no wrapping of
    // their own.
    k.yaw = static_cast<u16>(yaw);
}

// VORNAX_OLD_CAMERA: the orbit's yaw and pitch in radians.
void orbit_keys(bool pad_present, const PadState& pad) {
    HostCameraKeys& k = host_camera_keys();
    const float sign = static_cast<float>(settings_swap_camera_turn());
    if (bindings_row_down(kTurnLeftRow)) k.orbit_yaw -= 0.045f * sign;
    if (bindings_row_down(kTurnRightRow)) k.orbit_yaw += 0.045f * sign;
    const s32 rx = pad_present ? pad.right_x : 0, ry = pad_present ? pad.right_y : 0;
    // The stick turns in proportion to its deflection once past the threshold, up to the keys'
    // 0.045 per pass.
    if (std::abs(rx) > kStick) k.orbit_yaw += rx / 32768.0f * 0.045f * sign;
    if (host_key_down(kVkR) || ry > kStick) k.orbit_pitch += 0.02f;
    if (host_key_down(kVkF) || ry < -kStick) k.orbit_pitch -= 0.02f;
    k.orbit_pitch = std::clamp(k.orbit_pitch, -0.15f, 0.85f);
    // 10430.378 is 65536 / 2 pi, radians to a 16-bit angle, with the direction reversed: a yaw of
    // pi / 2 becomes -16384, which wraps to 0xC000.
    game_camera_angle_set(static_cast<u16>(static_cast<s32>(std::lround(k.orbit_yaw * -10430.378f))));
}

}  // namespace

int camera_mode_choose(bool selftest) {
    int mode = settings_camera_mode();
    // A self-test or a setting out of range starts from mode 2. The switches come after and
    // override even a self-test; with several present the lowest check wins, so freecam and ZUMEL
    // together give 3.
    if (mode < 0 || mode > 3 || selftest) mode = 2;
    if (switch_present("VORNAX_ANALOG_CAMERA")) mode = 0;
    if (switch_present("VORNAX_QV_CAMERA")) mode = 2;
    if (switch_present("VORNAX_FREECAM")) mode = 1;
    if (switch_present("VORNAX_ZUMEL_CAMERA")) mode = 3;
    return mode;
}

void host_input_reset_for_test() {
    host_camera_keys() = HostCameraKeys{};
    zumel_cam() = ZumelCam{};
    hostcam_follow_target_forget();
    status_toast_set("");
    status_toast_frames() = 0;
    selftest_input_forget_switches();
}

void camera_keys_step(FramePass& p, bool pad_present, const PadState& pad, int dx, int dy, int wheel) {
    StartupState& s = p.state;
    HostCameraKeys& k = host_camera_keys();
    // Cleared before any branch, so a mode 2 word lasts one pass and stays 0 under the old camera,
    // in the other modes and while a menu is open.
    k.camera_key_word = 0;
    if (s.old_camera) {
        orbit_keys(pad_present, pad);
        return;
    }
    if (!k.chosen) choose_mode(p);
    // A self-test's script may deflect the right stick, take a camera mode and
    // hold the mode cycle off.
    SelftestInput scripted;
    if (s.selftest_frames != 0) scripted = selftest_scripted_input(long(s.frame), long(s.selftest_frames));
    PadState scripted_pad = pad;
    if (scripted.stick_set) {
        // The script must work without a pad: it starts from a neutral state and is then reported
        // as present. With a real pad only the right stick's x is replaced.
        if (!pad_present) scripted_pad = PadState{};
        pad_present = true;
        scripted_pad.right_x = s16(scripted.stick_x);
    }
    const PadState& used = scripted.stick_set ? scripted_pad : pad;
    if (scripted.camera_mode >= 0 && scripted.camera_mode != s.camera_mode) {
        s.camera_mode = scripted.camera_mode;
        if (s.camera_mode != 2) hostcam_follow_seed(s.camera);
        std::fprintf(stderr, "[cam] mode %s\n", camera_mode_name(s.camera_mode));
    }
    if (!scripted.ignore_camera_cycle) cycle(p, pad_present, used);
    const bool menus = menus_open(p);
    switch (s.camera_mode) {
    case 3:
        if (!p.replaying && !menus) zumel_keys(p, pad_present, used, wheel);
        break;
    case 2:
        if (!menus) k.camera_key_word = console_camera_word(pad_present, used);
        break;
    default:
        if (!p.replaying) analog_keys(p, pad_present, used, dx, dy, wheel);
        break;
    }
}

// What the camera-mode keys keep, apart from the keys' handling so that its readers (the frame
// loop's camera step, the world render's orbit camera, the player's input step) do not bring the
// handling in with them.
HostCameraKeys& host_camera_keys() {
    static HostCameraKeys keys;
    return keys;
}

u16 host_camera_key_word() { return host_camera_keys().camera_key_word; }
u16 hostcam_yaw() { return host_camera_keys().yaw; }

void orbit_angles(float* yaw, float* pitch) {
    if (yaw) *yaw = host_camera_keys().orbit_yaw;
    if (pitch) *pitch = host_camera_keys().orbit_pitch;
}
