// The publication of the frame's controller records: the QV camera's shoulder
// word pressed into the local player's keys, the records copied into the
// tables the Player states read, and the left stick turned into an analog walk
// of the local player.
#include <algorithm>
#include <cmath>

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/host_input.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "src/framework/fx_math.h"
#include "src/framework/soft_reset.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_words.h"

namespace {

// Finishes the local player's input for a game frame in an order that matters: the camera key word
// goes into the player's record first, then the records are copied, and the stick's walk is
// written over the local copy last. The walk is left out unless each of its gates passes; two of
// them are set beforehand through analog_walk_gate_set.
constexpr int kHeld = 4, kPressed = 6;
constexpr s32 kDeadZone = 7849, kSpan = 24918;
constexpr int kRunAnalog = 1;

bool g_selftest = false, g_frozen = false;
u16 g_previous_word = 0;

u16 rd16(const u8* r, int o) { return static_cast<u16>(r[o] | (r[o + 1] << 8)); }
void wr16(u8* r, int o, u16 v) {
    r[o] = static_cast<u8>(v);
    r[o + 1] = static_cast<u8>(v >> 8);
}

bool force_analog() {
    static const bool on = switch_present("VORNAX_FORCE_ANALOG");
    return on;
}

}  // namespace

void analog_walk_gate_set(bool selftest, bool frozen) {
    g_selftest = selftest;
    g_frozen = frozen;
}

void analog_walk_publish() {
    StageWords& w = stage_words();
    const int local = w.localPlayer;
    const u16 word = host_camera_key_word();
    if (u8* r = PlayerTable_GameRecord(local)) {
        wr16(r, kHeld, static_cast<u16>(rd16(r, kHeld) | word));
        // Bits that were clear last time count as presses: with 0x100 before and 0x300 now, 0x200
        // is added.
        wr16(r, kPressed, static_cast<u16>(rd16(r, kPressed) | (word & ~g_previous_word)));
    }
    g_previous_word = word;
    stage_input_copies_update();

    const HostInputPass& in = host_input_pass();
    if (!(settings_run_mode() == kRunAnalog || force_analog()) || g_selftest || !in.pad_present || g_frozen) return;
    // In the analog run mode console_key_word answers this case by turning a wide stick deflection
    // into the run key.
    if (comms_get_transport() && comms_fanout_enabled()) return;
    if (local < 0 || local >= static_cast<int>(sizeof w.inputCopies / sizeof w.inputCopies[0])) return;
    const AnalogWalk a = analog_walk_of(in.pad.left_x, in.pad.left_y);
    if (!a.walks) return;
    PlayerInputCopy& c = w.inputCopies[local];
    c.magnitude = a.magnitude;
    c.x = a.x;
    c.y = a.y;
    c.angle = a.angle;
    c.touchActive = 1;
}

AnalogWalk analog_walk_of(s32 left_x, s32 left_y) {
    const s32 x = left_x, z = -left_y;
    const s32 t = std::min<s32>(32767, static_cast<s32>(std::sqrt(double(x) * x + double(z) * z)));
    if (t <= kDeadZone) return {};
    // Dead zone and span add up to 32767, where t is capped, so full deflection gives 4096.
    // Halfway, x 20308 with y 0 gives 12459 * 4096 / 24918 = 2048.
    const s32 m = std::clamp((t - kDeadZone) * 4096 / kSpan, 0, 4096);
    return {true, static_cast<s16>(m), static_cast<s16>(m * x / t), static_cast<s16>(m * z / t),
            static_cast<u16>(cstd::atan2(x, z))};
}
