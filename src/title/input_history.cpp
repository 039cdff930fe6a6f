// The touch and key history records.
#include "src/title/input_history.h"

#include <cstdint>

#include "qvo/io/io.h"
#include "src/title/engine.h"

namespace title {

namespace {
constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtendedKeys = 0x027FFFA8;
}  // namespace

u16 title_read_buttons() {
    // Both words carry 0 for a pressed key, so the complement turns pressed into 1. Register
    // 0x03FE ORed with 0x2C00 gives 0x2FFE, and the result is 1, which is kA.
    const u32 word = static_cast<u32>(io_read(kRegKeyInput, 2)) |
                     *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtendedKeys});
    return static_cast<u16>(~word & 0x2fff);
}

// ---- Touch ----

TouchHistory* TouchHistory::New() {
    auto* r = static_cast<TouchHistory*>(Engine::AllocZeroed(sizeof(TouchHistory)));
    // Init leaves the four samples alone, so they rely on the zeroed allocation.
    if (r) r->Init();
    return r;
}

void TouchHistory::Init() {
    held_frames = 0;
    released_frames = 0;
    countdown = 0;
    flags = 0;
    press_x = press_y = 0;
    release_x = release_y = 0;
    moved_x = moved_y = 0;
    delta_x = delta_y = 0;
    press_marker = -1;
}

void TouchHistory::Step(const TouchSample* sample) {
    // The previous sample is the repaired one, so over several frames with an invalid x the last
    // good x is carried along.
    previous = current;
    if (sample) {
        raw = *sample;
    } else {
        Touch::Calibrate(&raw, &touch_state().raw);
    }
    current = raw;
    TouchSample& cur = current;
    const TouchSample& prev = previous;
    // Touches are swallowed up to the first sample without one, which clears the bit; a touch in
    // the frame after that counts as a new press.
    if (flags & 1) {
        if (cur.touching) {
            cur.touching = 0;
        } else {
            flags &= ~1u;
        }
    }
    // With no touch in the frame before there is no x to borrow, so the touch is dropped: a press
    // never starts on an invalid coordinate.
    if (cur.touching && (cur.valid & 1)) {
        if (prev.touching) {
            cur.x = prev.x;
        } else {
            cur.touching = 0;
        }
    }
    if (cur.touching && (cur.valid & 2)) {
        if (prev.touching) {
            cur.y = prev.y;
        } else {
            cur.touching = 0;
        }
    }
    if (cur.touching) {
        last_touching = cur;
        if (!prev.touching) {
            press_x = static_cast<s16>(cur.x);
            press_y = static_cast<s16>(cur.y);
            // The frame of the press counts as 0, so held_frames is 1 on the second touching
            // frame.
            held_frames = 0;
            moved_x = moved_y = 0;
            delta_x = delta_y = 0;
            press_marker = -1;
        } else {
            ++held_frames;
            moved_x = static_cast<s16>(cur.x - press_x);
            moved_y = static_cast<s16>(cur.y - press_y);
            delta_x = static_cast<s16>(cur.x - prev.x);
            delta_y = static_cast<s16>(cur.y - prev.y);
        }
    } else if (prev.touching) {
        release_x = static_cast<s16>(cur.x);
        release_y = static_cast<s16>(cur.y);
        released_frames = 0;
    } else {
        ++released_frames;
    }
    if (countdown > 0) --countdown;
}

// ---- Keys ----

KeyHistory* KeyHistory::New() {
    auto* r = static_cast<KeyHistory*>(Engine::AllocZeroed(sizeof(KeyHistory)));
    if (r) r->Init();
    return r;
}

void KeyHistory::Init() {
    buttons = 0;
    previous = 0;
    horizontal = previous_horizontal = 0;
    vertical = previous_vertical = 0;
    shoulder = previous_shoulder = 0;
    ClearCounters();
    flags = 0;
}

void KeyHistory::ClearCounters() {
    for (int i = 0; i < 12; ++i) held[i] = released[i] = 0;
}

void KeyHistory::Step(const u16* word) {
    previous = buttons;
    buttons = word ? *word : title_read_buttons();
    // Same gate as for the stylus. FocusUpdate's title screen sets it together with ClearCounters,
    // so a button still down does not count until all are released.
    if (flags & 1) {
        if (buttons) {
            buttons = 0;
        } else {
            flags &= ~1u;
        }
    }
    const u16 b = buttons;
    previous_horizontal = horizontal;
    previous_vertical = vertical;
    previous_shoulder = shoulder;
    // With opposite buttons down the later test wins: down over up, left over right, R over L.
    vertical = 0;
    if (b & Keys::kUp) vertical = 1;
    if (b & Keys::kDown) vertical = -1;
    horizontal = 0;
    if (b & Keys::kRight) horizontal = 1;
    if (b & Keys::kLeft) horizontal = -1;
    shoulder = 0;
    if (b & Keys::kL) shoulder = 1;
    if (b & Keys::kR) shoulder = -1;
    // The counters start at 1, unlike held_frames: A down for three steps gives held[4] = 3 and
    // released[4] = 0. One of the pair is reset whenever the other rises.
    for (int i = 0; i < 12; ++i) {
        if (b & Keys::kCounterButtons[i]) {
            ++held[i];
            released[i] = 0;
        } else {
            held[i] = 0;
            ++released[i];
        }
    }
}

}  // namespace title
