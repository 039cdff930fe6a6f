// UpdatePlayerControls: each player's raw console keys and touch become its
// 24-byte controller record (the players' game records): the logical held and
// pressed words through the key map of its control mode, and the analogue
// stick from the d-pad or from a drag on the touch screen round a floating
// anchor. The record's offsets are a format: the stage frame's copy and other
// game code read them.
#include <cstring>

#include "src/game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/framework/soft_reset.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

// The record's fields.
constexpr int kDragX = 0, kDragY = 2, kHeld = 4, kPressed = 6, kMagnitude = 8, kStickX = 10, kStickY = 12,
              kAngle = 14, kAnchorX = 16, kAnchorY = 17, kSettle = 18, kRetouch = 19, kTouchActive = 20, kMode = 22;
constexpr int kRecords = 4;
constexpr u8 kCountdown = 5;
constexpr u16 kKeyR = 0x100, kKeyL = 0x200, kBothShoulders = 0x4000;

// The read goes through memcpy, so the offset needs no alignment. The result is signed, as drags
// and stick parts may be negative; readers of the key words and the angle cast it back.
s16 rd16(const u8* r, int at) {
    s16 v;
    std::memcpy(&v, r + at, 2);
    return v;
}
// Keeps the low 16 bits: -1 is stored as 0xFFFF and rd16 returns it as -1.
void wr16(u8* r, int at, s32 v) {
    const u16 w = static_cast<u16>(v);
    std::memcpy(r + at, &w, 2);
}

s32 clamp(s32 v, s32 low, s32 high) { return v < low ? low : v > high ? high : v; }

void stick(u8* r, s32 magnitude, s32 x, s32 y) {
    wr16(r, kMagnitude, magnitude);
    wr16(r, kStickX, x);
    wr16(r, kStickY, y);
}

// A control mode the record holds outside 0..2 (it survives resets and
// snapshots) reads as mode 0.
u8 mode_of(const u8* r) { return r[kMode] <= 2 ? r[kMode] : 0; }

// Measures the finger against the anchor. The order matters: the anchor is settled first, then the
// drag is taken from it, then a long drag pulls the anchor along.
void touch_stick(u8* r, const u8* touch) {
    r[kTouchActive] = 1;
    // Taken before the countdown, so a window standing at 1 still counts as a quick re-touch.
    const u8 retouch_was = r[kRetouch];
    if (r[kRetouch]) --r[kRetouch];
    const s32 tx = touch[2], ty = touch[3];
    if (touch[1]) {
        if (retouch_was) {
            // A quick re-touch: the old drag stays.
            r[kAnchorX] = static_cast<u8>(clamp(tx - rd16(r, kDragX), 0, 255));
            r[kAnchorY] = static_cast<u8>(clamp(ty - rd16(r, kDragY), 0, 191));
        } else {
            // The count drops to 4 in this same frame, so the anchor sits under the finger for
            // four frames and holds from the fifth.
            r[kSettle] = kCountdown;
        }
    }
    if (r[kSettle]) --r[kSettle];
    if (r[kSettle]) {
        r[kAnchorX] = static_cast<u8>(clamp(tx, 0, 255));
        r[kAnchorY] = static_cast<u8>(clamp(ty, 0, 191));
    }
    // The stored drag is the full one, before the radius limit, and a quick re-touch rebuilds the
    // anchor from it.
    const s32 dx = tx - r[kAnchorX], dy = ty - r[kAnchorY];
    wr16(r, kDragX, dx);
    wr16(r, kDragY, dy);
    const s32 radius = mode_of(r) == 2 ? 48 : 36;
    s32 d = static_cast<s32>(Sqrt64(static_cast<u64>(static_cast<s64>(dx) * dx + static_cast<s64>(dy) * dy)));
    s32 sx = dx, sy = dy;
    // With radius 36, a drag of (60, 80) has d = 100 and is cut to (21, 28).
    if (d > radius) {
        // The anchor follows the finger so that it stays `radius` away.
        sx = dx * radius / d;
        sy = dy * radius / d;
        r[kAnchorX] = static_cast<u8>(clamp(tx - sx, 0, 255));
        r[kAnchorY] = static_cast<u8>(clamp(ty - sy, 0, 191));
        d = radius;
    }
    // Drags shorter than 4 give a centred stick, though drag and angle are still written.
    if (d < 4) {
        stick(r, 0, 0, 0);
    } else {
        // Full deflection is 4096: d = 18 gives 2048 at radius 36 but 1536 at radius 48.
        stick(r, d * 4096 / radius, sx * 4096 / radius, sy * 4096 / radius);
    }
    wr16(r, kAngle, static_cast<u16>(cstd::atan2(dx, dy)));
}

// Runs while no touch steers. Only mode 0 moves the stick from the d-pad, but the angle is written
// in every mode.
void dpad_stick(u8* r, const u8* touch, u16 held) {
    if (touch[1] && !touch[0])
        r[kRetouch] = kCountdown;  // the release starts the re-touch window
    else if (r[kRetouch])
        --r[kRetouch];
    r[kTouchActive] = 0;
    const u16* angles = data_binding<const u16>("controls.dpad_angles");
    // Bits 4..7 become a table index 0..15: held 0x50 gives 5.
    const u32 directions = (held & 0xF0u) >> 4;
    const u16 angle = angles ? angles[directions] : 0;
    if (mode_of(r) == 0 && directions != 0)
        stick(r, 4096, sin_of(angle), cos_of(angle));
    else
        stick(r, 0, 0, 0);
    wr16(r, kAngle, angle);
}

// Each raw bit j ORs in entry 16 * mode + j, so bit 3 in mode 1 takes entry 19. Without a table
// only the shoulder pair can set anything.
void logical_words(u8* r, u16 raw_held, u16 raw_pressed) {
    const u16* maps = data_binding<const u16>("controls.key_maps");
    const u8 mode = mode_of(r);
    u16 held = 0, pressed = 0;
    for (int j = 0; j < 16 && maps; ++j) {
        const u16 logical = maps[16 * mode + j];
        if (raw_held & (1u << j)) held |= logical;
        if (raw_pressed & (1u << j)) pressed |= logical;
    }
    // The pair counts as pressed in the frame the second shoulder goes down while the first is
    // held.
    if (mode != 2 && (raw_held & kKeyR) && (raw_held & kKeyL)) {
        held |= kBothShoulders;
        if (raw_pressed & (kKeyR | kKeyL)) pressed |= kBothShoulders;
    }
    wr16(r, kHeld, held);
    wr16(r, kPressed, pressed);
}

// Drag, anchor and mode stay. With the re-touch window at zero, the next new touch settles a fresh
// anchor.
void clear_all() {
    for (int i = 0; i < kRecords; ++i) {
        u8* r = PlayerTable_GameRecord(i);
        if (!r) continue;
        for (int at : {kHeld, kPressed, kMagnitude, kStickX, kStickY, kAngle}) wr16(r, at, 0);
        r[kSettle] = r[kRetouch] = r[kTouchActive] = 0;
    }
}

}  // namespace

void UpdatePlayerControls() {
    const StageWords& s = stage_words();
    const u8 versus = game_level_words().versus_mode;
    const SaveRecordView save = save_record_view();
    const bool opening_seen = save.flags2 && (*save.flags2 & 0x80);
    // Versus mode 1 skips every test here and mode 2 always clears; otherwise the save flag must
    // be set, and host input must come with touch control.
    if (versus != 1 && (versus == 2 || !opening_seen || (!s.touchControl && s.hostInput))) {
        clear_all();
        return;
    }
    const u8* pad = PadState_Block();
    const u8* touches = PadState_InputRecords();
    const int players = game_player_count() < kRecords ? game_player_count() : kRecords;
    const int touch_records = touches ? static_cast<int>(PadState_RecordCount()) : 0;
    for (int i = 0; i < players; ++i) {
        u8* r = PlayerTable_GameRecord(i);
        if (!r) continue;
        u16 held = 0, pressed = 0;
        if (pad) {
            std::memcpy(&held, pad + 4 * i, 2);
            std::memcpy(&pressed, pad + 4 * i + 2, 2);
        }
        static const u8 kNoTouch[4] = {0, 0, 0, 0};
        // A player beyond the touch records takes the d-pad path, where its re-touch window still
        // runs out.
        const u8* touch = i < touch_records ? touches + kInputRecordBytes * i : kNoTouch;
        if (touch[0] && (s.touchControl || !player_camera_touch(i)))
            touch_stick(r, touch);
        else
            dpad_stick(r, touch, held);
        // Under host input the record's held and pressed words are left as they stand.
        if (!s.hostInput) logical_words(r, held, pressed);
    }
}

// Copies whatever the records hold, so it must follow UpdatePlayerControls to carry the same
// frame's input. A player without a record keeps its previous copy.
void stage_input_copies_update() {
    StageWords& s = stage_words();
    for (int i = 0; i < kRecords; ++i) {
        const u8* r = PlayerTable_GameRecord(i);
        if (!r) continue;
        PlayerInputCopy& c = s.inputCopies[i];
        c.held = static_cast<u16>(rd16(r, kHeld));
        c.pressed = static_cast<u16>(rd16(r, kPressed));
        c.magnitude = rd16(r, kMagnitude);
        c.x = rd16(r, kStickX);
        c.y = rd16(r, kStickY);
        c.angle = static_cast<u16>(rd16(r, kAngle));
        c.anchorX = r[kAnchorX];
        c.anchorY = r[kAnchorY];
        c.touchActive = r[kTouchActive];
    }
}
