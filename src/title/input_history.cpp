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
    const u32 word = static_cast<u32>(io_read(kRegKeyInput, 2)) |
                     *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtendedKeys});
    return static_cast<u16>(~word & 0x2fff);
}

// ---- Touch ----

TouchHistory* TouchHistory::New() {
    auto* r = static_cast<TouchHistory*>(Engine::AllocZeroed(sizeof(TouchHistory)));
    if (r) Init(r);
    return r;
}

void TouchHistory::Init(TouchHistory* r) {
    r->held_frames = 0;
    r->released_frames = 0;
    r->countdown = 0;
    r->flags = 0;
    r->press_x = r->press_y = 0;
    r->release_x = r->release_y = 0;
    r->moved_x = r->moved_y = 0;
    r->delta_x = r->delta_y = 0;
    r->press_marker = -1;
}

void TouchHistory::Step(TouchHistory* r, const TouchSample* sample) {
    r->previous = r->current;
    if (sample) {
        r->raw = *sample;
    } else {
        Touch::Calibrate(&r->raw, &touch_state().raw);
    }
    r->current = r->raw;
    TouchSample& cur = r->current;
    const TouchSample& prev = r->previous;
    if (r->flags & 1) {
        if (cur.touching) {
            cur.touching = 0;
        } else {
            r->flags &= ~1u;
        }
    }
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
        r->last_touching = cur;
        if (!prev.touching) {
            r->press_x = static_cast<s16>(cur.x);
            r->press_y = static_cast<s16>(cur.y);
            r->held_frames = 0;
            r->moved_x = r->moved_y = 0;
            r->delta_x = r->delta_y = 0;
            r->press_marker = -1;
        } else {
            ++r->held_frames;
            r->moved_x = static_cast<s16>(cur.x - r->press_x);
            r->moved_y = static_cast<s16>(cur.y - r->press_y);
            r->delta_x = static_cast<s16>(cur.x - prev.x);
            r->delta_y = static_cast<s16>(cur.y - prev.y);
        }
    } else if (prev.touching) {
        r->release_x = static_cast<s16>(cur.x);
        r->release_y = static_cast<s16>(cur.y);
        r->released_frames = 0;
    } else {
        ++r->released_frames;
    }
    if (r->countdown > 0) --r->countdown;
}

// ---- Keys ----

KeyHistory* KeyHistory::New() {
    auto* r = static_cast<KeyHistory*>(Engine::AllocZeroed(sizeof(KeyHistory)));
    if (r) Init(r);
    return r;
}

void KeyHistory::Init(KeyHistory* r) {
    r->buttons = 0;
    r->previous = 0;
    r->horizontal = r->previous_horizontal = 0;
    r->vertical = r->previous_vertical = 0;
    r->shoulder = r->previous_shoulder = 0;
    ClearCounters(r);
    r->flags = 0;
}

void KeyHistory::ClearCounters(KeyHistory* r) {
    for (int i = 0; i < 12; ++i) r->held[i] = r->released[i] = 0;
}

void KeyHistory::Step(KeyHistory* r, const u16* word) {
    r->previous = r->buttons;
    r->buttons = word ? *word : title_read_buttons();
    if (r->flags & 1) {
        if (r->buttons) {
            r->buttons = 0;
        } else {
            r->flags &= ~1u;
        }
    }
    const u16 b = r->buttons;
    r->previous_horizontal = r->horizontal;
    r->previous_vertical = r->vertical;
    r->previous_shoulder = r->shoulder;
    r->vertical = 0;
    if (b & Keys::kUp) r->vertical = 1;
    if (b & Keys::kDown) r->vertical = -1;
    r->horizontal = 0;
    if (b & Keys::kRight) r->horizontal = 1;
    if (b & Keys::kLeft) r->horizontal = -1;
    r->shoulder = 0;
    if (b & Keys::kL) r->shoulder = 1;
    if (b & Keys::kR) r->shoulder = -1;
    for (int i = 0; i < 12; ++i) {
        if (b & Keys::kCounterButtons[i]) {
            ++r->held[i];
            r->released[i] = 0;
        } else {
            r->held[i] = 0;
            ++r->released[i];
        }
    }
}

}  // namespace title
