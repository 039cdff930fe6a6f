// The title engine's input history: once a frame the touch record keeps the
// last two samples and the press, with the movement since the press and since
// the last frame and frame counters for holding and release, and repairs
// samples whose x or y the panel marked invalid; the key record turns the
// button word into per-button held and released counters and three signed axes.
// Given no sample, each record reads the hardware itself (the touch panel's
// latest calibrated sample; the key register with the extended key word).
#pragma once

#include "hosting/types.h"
#include "src/system/console_services.h"

namespace title {

// TouchSample.valid holds the validity bits here: bit 0 x invalid, bit 1 y invalid.
struct TouchHistory {
    TouchSample raw;
    TouchSample current;
    TouchSample previous;
    TouchSample last_touching;
    u32 held_frames;
    u32 released_frames;
    s32 countdown;
    u32 flags;  // bit 0: ignore the stylus until it is lifted
    s16 press_x, press_y;
    s16 release_x, release_y;
    s16 moved_x, moved_y;
    s16 delta_x, delta_y;
    s32 press_marker;

    static TouchHistory* New();
    void Init();
    void Step(const TouchSample* sample);
};
static_assert(sizeof(TouchHistory) == 68);
static_assert(offsetof(TouchHistory, held_frames) == 32);
static_assert(offsetof(TouchHistory, press_marker) == 64);

namespace Keys {
inline constexpr u16 kA = 0x1, kB = 0x2, kSelect = 0x4, kStart = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40,
                     kDown = 0x80, kR = 0x100, kL = 0x200, kX = 0x400, kY = 0x800;
// The button of each counter: up, down, right, left, A, B, X, Y, L, R, Start, Select.
inline constexpr u16 kCounterButtons[12] = {kUp, kDown, kRight, kLeft, kA, kB, kX, kY, kL, kR, kStart, kSelect};
}  // namespace Keys

struct KeyHistory {
    u16 buttons;
    u16 previous;
    u32 held[12];
    u32 released[12];
    u32 flags;  // bit 0: wait for all buttons to be released
    s8 horizontal, previous_horizontal;
    s8 vertical, previous_vertical;
    s8 shoulder, previous_shoulder;
    u16 pad;

    static KeyHistory* New();
    void Init();
    void Step(const u16* buttons);
    void ClearCounters();
};
static_assert(sizeof(KeyHistory) == 112);
static_assert(offsetof(KeyHistory, flags) == 100);

// The buttons held now, from the key register and the extended key word
// (1 = pressed), masked with 0x2fff.
u16 title_read_buttons();

}  // namespace title
