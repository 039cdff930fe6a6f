// The scripted input of self-test runs: walk axes, key bits, stick and camera
// mode by frame, and the deceleration probe's run hold.
#include "host/frame/selftest/selftest.h"

#include "host/frame/frame_pass.h"

#include "host/settings/env_switch.h"
#include "hal/boot/cartridge_main.h"
#include "host/frame/input/input_step_services.h"

namespace {

// The self-test's scripted-input switches, read once.
struct InputSwitches {
    // Independent flags: several may be on in one run, and selftest_scripted_input ORs their key
    // bits into the same pass.
    bool idle, turn, release, reverse, freecam, dash, r100, crouch, dashjump, longjump, punch, tongue, tongue_once, swim;
    bool stick_set;
    long stick;
    // The first of three frames that press attack; zero or less presses nothing.
    long tongue_throw;
    bool jumpspam;
    // Frames from one scripted jump press to the next; input_switches keeps it above 3.
    long jumpspam_period;
    long decel;
};

// Read on first use; a test that sets the switches in a child of its own
// forgets the parent's reading first (selftest_input_forget_switches).
bool g_switches_read = false;
// One object for the whole process: a new reading overwrites it in place, so references handed out
// earlier see the new values.
InputSwitches g_switches{};

// Reads the whole set on the first call and returns the cached copy until
// selftest_input_forget_switches clears the flag.
const InputSwitches& input_switches() {
    if (!g_switches_read) {
        InputSwitches& v = g_switches;
        v = InputSwitches{};
        v.idle = switch_present("VORNAX_SELFTEST_IDLE");
        v.turn = switch_present("VORNAX_SELFTEST_TURN");
        v.release = switch_present("VORNAX_SELFTEST_RELEASE");
        v.reverse = switch_present("VORNAX_SELFTEST_REVERSE");
        v.freecam = switch_present("VORNAX_SELFTEST_FREECAM");
        v.dash = switch_present("VORNAX_SELFTEST_DASH");
        v.r100 = switch_present("VORNAX_SELFTEST_R100");
        v.crouch = switch_present("VORNAX_SELFTEST_CROUCH");
        v.dashjump = switch_present("VORNAX_SELFTEST_DASHJUMP");
        v.longjump = switch_present("VORNAX_SELFTEST_LONGJUMP");
        v.punch = switch_present("VORNAX_SELFTEST_PUNCH");
        v.tongue = switch_present("VORNAX_SELFTEST_TONGUE");
        v.tongue_once = switch_present("VORNAX_SELFTEST_TONGUE_ONCE");
        v.swim = switch_present("VORNAX_SELFTEST_SWIM");
        v.stick_set = switch_present("VORNAX_SELFTEST_STICK");
        v.stick = switch_number("VORNAX_SELFTEST_STICK");
        v.tongue_throw = switch_number("VORNAX_SELFTEST_TONGUE_THROW");
        v.jumpspam = switch_present("VORNAX_SELFTEST_JUMPSPAM");
        long period = switch_number("VORNAX_SELFTEST_JUMPSPAM");
        // Each press lasts three frames, so a period of 3 or less would hold the key down without
        // a release between presses; such values fall back to 40. A period of 4 still gives three
        // frames down and one up.
        v.jumpspam_period = period > 3 ? period : 40;
        v.decel = switch_number("VORNAX_DECEL_PROBE");
        g_switches_read = true;
    }
    return g_switches;
}

// Masks of one bit each, so scripts can be combined: run with jump is 0x800 | 0x02 = 0x802.
constexpr u16 kAttack = 0x01, kJump = 0x02, kCamTurn = 0x100, kCrouch = 0x400, kRun = 0x800;

}  // namespace

void selftest_input_forget_switches() { g_switches_read = false; }

// Latched on the first call; selftest_input_forget_switches does not reset it.
bool selftest_drives_input() {
    static const bool on = switch_number("VORNAX_WINDOW_SELFTEST") != 0;
    return on;
}

// Mode 0 sets nothing. Otherwise run is held up to a threshold frame, and the mode decides the
// walk axis: mode 1 centres it from frame 80 and mode 3 reverses it from there, while modes
// without a branch below leave the axis to the caller.
SelftestInput decel_probe_input(long frame) {
    SelftestInput in;
    long mode = input_switches().decel;
    if (mode == 0) return in;
    // Mode 4 starts from standing: the axis is held at 0 through frame 109 and released to the
    // script at 110, while run stays down through frame 169.
    long threshold = mode == 4 ? 170 : 80;
    if (frame < threshold) in.key_bits |= kRun;
    if (mode == 1 && frame >= threshold) {
        in.walk_vertical_set = true;
        in.walk_vertical = 0;
    } else if (mode == 3 && frame >= threshold) {
        in.walk_vertical_set = true;
        in.walk_vertical = -1;
    } else if (mode == 4 && frame < 110) {
        in.walk_vertical_set = true;
        in.walk_vertical = 0;
    }
    return in;
}

// Starts from the probe's input and layers the switches on top. `frames` is the length of the run
// and only sets where the stick and free-camera window ends.
SelftestInput selftest_scripted_input(long frame, long frames) {
    const InputSwitches& s = input_switches();
    SelftestInput in = decel_probe_input(frame);
    // The probe's axis wins over the default forward walk, so release and reverse act only where
    // the probe left the axis unset. Idle drops even the probe's axis.
    if (!s.idle && !in.walk_vertical_set) {
        in.walk_vertical_set = true;
        in.walk_vertical = 1;
        if (s.release && frame >= 50) in.walk_vertical = 0;
        if (s.reverse && frame >= 50) in.walk_vertical = -1;
    } else if (s.idle) {
        in.walk_vertical_set = false;
    }
    if (s.turn && frame >= 60) {
        in.walk_horizontal_set = true;
        in.walk_horizontal = -1;
    }
    // The jump at frames 30 to 33 is left out where it would disturb a script that times its own
    // action or stands still; the other switches run with it.
    bool default_jump = !s.dashjump && !s.punch && !s.idle && !s.jumpspam && s.decel == 0;
    if (default_jump && frame >= 30 && frame <= 33) in.key_bits |= kJump;

    // The window covers three quarters of the frames after 20: a run of 220 frames ends it at 20 +
    // 3 * 200 / 4 = 170.
    long window_end = 20 + 3 * (frames - 20) / 4;
    if (s.stick_set) {
        in.stick_set = true;
        if (frame >= 20 && frame < window_end) {
            // A nonzero number is a percentage of full deflection: 50 gives 50 * 32767 / 100 =
            // 16383. Zero sweeps instead, from 0 at frame 20 towards full at the window's end.
            if (s.stick != 0) {
                in.stick_x = int(s.stick * 0x7FFF / 100);
            } else {
                long span = window_end - 20;
                in.stick_x = span > 0 ? int((frame - 20) * 0x7FFF / span) : 0;
            }
        }
    }
    if (s.freecam) {
        in.ignore_camera_cycle = true;
        // Each mode is requested on one frame only. In a run so short that the window ends at
        // frame 20, the second assignment wins.
        if (frame == 20) in.camera_mode = 1;
        if (frame == window_end) in.camera_mode = 2;
    }
    if (s.dash && frame >= 20) in.key_bits |= kRun;
    if (s.r100 && frame >= 40) in.key_bits |= kCamTurn;
    if (s.crouch && frame >= 40) in.key_bits |= kCrouch;
    if (s.dashjump) {
        if (frame >= 20) in.key_bits |= kRun;
        if (frame >= 60 && frame <= 63) in.key_bits |= kJump;
    }
    if (s.longjump) {
        if (frame >= 20) in.key_bits |= kRun;
        // Crouch goes down two frames before the jump press, with run already held since frame 20.
        if (frame >= 60) in.key_bits |= kCrouch;
        if (frame >= 62 && frame <= 64) in.key_bits |= kJump;
    }
    if (s.punch && frame >= 40 && frame <= 42) in.key_bits |= kAttack;
    if (s.tongue) {
        bool first = frame >= 210 && frame <= 212;
        // Repeats every 40 frames for three frames: 250 to 252, 290 to 292 and so on. The
        // single-shot switch keeps only the press at 210.
        bool later = !s.tongue_once && frame >= 250 && (frame - 250) % 40 < 3;
        if (first || later) in.key_bits |= kAttack;
    }
    if (s.tongue_throw > 0 && frame >= s.tongue_throw && frame < s.tongue_throw + 3) in.key_bits |= kAttack;
    if (s.jumpspam && frame >= 20 && (frame - 20) % s.jumpspam_period < 3) in.key_bits |= kJump;
    if (s.swim && frame % 24 < 3) in.key_bits |= kJump;
    return in;
}


namespace {

// Outside a self-test run (a frame count of 0) only the deceleration probe applies, so it can be
// used in an ordinary run too.
SelftestInput pass_input(const FramePass& pass) {
    const long frame = long(pass.state.frame);
    return pass.state.selftest_frames != 0 ? selftest_scripted_input(frame, long(pass.state.selftest_frames))
                                           : decel_probe_input(frame);
}

}  // namespace

namespace {
bool g_door_hold = false;
}  // namespace

bool door_probe_holding() { return g_door_hold; }
void door_probe_hold_set(bool holding) { g_door_hold = holding; }

bool selftest_walk_override(const FramePass& pass, int* vertical, int* horizontal) {
    // The door hold comes before any script and stops both axes; selftest_key_bits does not look
    // at it, so scripted keys still go through.
    if (door_probe_holding()) {
        *vertical = 0;
        *horizontal = 0;
        return true;
    }
    const SelftestInput in = pass_input(pass);
    // Only the axes the script sets are written; the other keeps the caller's value even though
    // the result is true.
    if (in.walk_vertical_set) *vertical = in.walk_vertical;
    if (in.walk_horizontal_set) *horizontal = in.walk_horizontal;
    return in.walk_vertical_set || in.walk_horizontal_set;
}

u16 selftest_key_bits(const FramePass& pass) { return pass_input(pass).key_bits; }

// The self-test's orbit switch (VORNAX_SELFTEST_ORBIT). Alone in its unit: it reads the cartridge
// frame's count, which the rest of the scripted input does not need.
// In the console's camera mode (its only caller), from frame 20: the camera key
// bit on every pass, or in the menu backdrop's child on every twelfth frame.
bool selftest_orbit() {
    static const bool on = switch_present("VORNAX_SELFTEST_ORBIT");
    static const bool backdrop = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    if (!on || !selftest_drives_input()) return false;
    const s32 frame = host_frame_count();
    return frame >= 20 && (!backdrop || frame % 12 == 0);
}
