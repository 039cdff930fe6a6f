// The pad focus cursor.
#include "src/title/focus_cursor.h"

#include "hosting/image_band.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/sound_bank.h"
#include "src/title/title_display_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {

VX_IMAGE_BAND_OBJECT(FocusWords, vornax_band_title_focus, 16);

// Key record counters.
constexpr u32 kHeldUp = 0, kHeldA = 4, kHeldStart = 10;

// True on frame 1 of a press, then on frames 20, 30, 40 and so on. The test for more than 19 is
// needed because the subtraction is unsigned: a count of 4 would wrap to 4294967280, which divides
// by 10.
bool repeat_frame(u32 held) { return held == 1 || (held > 19 && (held - 20) % 10 == 0); }

KeyHistory* keys() {
    TitleEngineRecord* e = title_engine();
    return e ? e->keys.get() : nullptr;
}

bool in_file_buttons(s16 item) { return item >= 14 && item <= 16; }

}  // namespace

FocusWords& focus_words() { return vornax_band_title_focus; }

namespace TitleEngine {

FocusCursor* Focus() { return focus_words().cursor.get(); }
StateCursor* FocusState() {
    FocusCursor* f = Focus();
    return f ? f->focus.get() : nullptr;
}

// Does nothing when a cursor exists. The pointer is stored last, so a failed allocation leaves it
// null and the other routines return early.
void FocusCreate() {
    if (Focus()) return;
    auto* f = static_cast<FocusCursor*>(Engine::AllocZeroed(sizeof(FocusCursor)));
    if (!f) return;
    f->focus = StateCursor::New(FocusCursor::kNone);
    f->marker = Billboard::New(1);
    if (!f->focus || !f->marker) {
        Engine::Free(f->focus.get());
        if (f->marker) Billboard::Delete(f->marker);
        Engine::Free(f);
        return;
    }
    Billboard* m = f->marker;
    m->polygon_id = 33;
    m->depth = -4351;
    m->flags |= 4;
    m->shadow_alpha_reduction = 20;
    m->plain[1] = 1;
    f->kind = 1;
    // The record comes zeroed, and 0 would mean up.
    f->direction = FocusCursor::kNoDirection;
    f->remembered = -1;
    focus_words().cursor = f;
}

void FocusDelete() {
    FocusCursor* f = Focus();
    if (!f) return;
    Engine::Free(f->focus.get());
    if (f->marker) Billboard::Delete(f->marker);
    Engine::Free(f);
    // Cleared so that later calls see no cursor and FocusCreate can build a new one.
    focus_words().cursor = nullptr;
}

// Reads the keys into direction and confirm, steps the focus, then either presses the focused item
// or, with nothing focused, picks a first item for the screen. Needs this frame's key counts, and
// leaves the touch alone unless a confirm finds its item.
void PadToTouch(TouchSample* touch) {
    FocusCursor* f = Focus();
    const KeyHistory* k = keys();
    if (!f || !k) return;
    // While flag 0 is set no key is taken, but direction and confirm are still reset and the focus
    // still steps.
    const bool free = Engine::GetFlag(0) == 0;
    f->confirm = 0;
    f->direction = FocusCursor::kNoDirection;
    if (free) {
        // One direction a frame, and the lowest index wins: up and right held together give up.
        for (s32 d = 0; d < 4; ++d) {
            if (repeat_frame(k->held[kHeldUp + d])) {
                f->direction = d;
                break;
            }
        }
    }
    // Tests for exactly 1, so a held button confirms once and does not repeat as the directions
    // do.
    if (free && (k->held[kHeldA] == 1 || k->held[kHeldStart] == 1)) f->confirm = 1;
    f->focus->Step();
    // Read after the step, so a focus change made there already counts in this frame.
    const s16 focused = f->focus->current;
    if (focused != FocusCursor::kNone) {
        FocusUpdate();
        if (f->confirm == 1) {
            focus_words().confirm_toggle ^= 1;
            // Takes current afresh, not focused, so that a change during FocusUpdate is followed.
            if (const TouchItem* item = engine_item(static_cast<u32>(f->focus->current))) {
                // Positions carry 12 fraction bits and the touch takes whole pixels: 524288
                // becomes 128.
                touch->x = static_cast<u16>(item->motion->x >> 12);
                touch->y = static_cast<u16>(item->motion->y >> 12);
                touch->touching = 1;
                touch->valid = 0;
            }
        }
        return;
    }
    // A key counts as new when it is down now and was up before. B held down blocks this. The
    // press only brings up the focus and confirms nothing, because of the return above.
    const bool new_key = (k->buttons & ~k->previous) != 0 && !(k->buttons & Keys::kB);
    const s32 screen = engine_screen(), top = engine_top();
    if (screen == 5 && free && new_key && top != 11 && top != 12) {
        f->focus->requested = 14;
        SoundBank::Play(3);
    } else if (screen == 0 && top == 0 && free && new_key) {
        f->focus->requested = 0;
        SoundBank::Play(3);
    } else if (screen == 0 && top == 8) {
        // Unlike the two cases above, this one waits for no key, ignores flag 0 and plays no
        // sound.
        f->focus->requested = 9;
    }
}

// Maps the current item and the direction to the next item. A next of -1 means no move, and the
// standing request is returned unchanged. Some cases also clear or raise confirm, so the call
// changes the cursor as well as reading it.
s16 FocusNavigate() {
    FocusCursor* f = Focus();
    if (!f) return -1;
    StateCursor* c = f->focus;
    const s16 stay = c->requested;
    const s16 item = c->current;
    const s32 dir = f->direction;
    const s32 top = engine_top();
    const s16 before = c->before;
    // The one of 12 and 13 that matches the power option, so moves from 8 and 9 land on the active
    // choice.
    const s16 power_item = engine_power_option() == 0 ? 13 : 12;
    s16 next = -1;
    bool silent = false;
    switch (item) {
    case 0: case 1: case 2: {
        // Indexed by the item itself: right runs 0, 2, 1, 0 and left runs 0, 1, 2, 0.
        static constexpr s16 kRight[3] = {2, 0, 1}, kLeft[3] = {1, 2, 0};
        if (dir == FocusCursor::kUp) next = 7;
        if (dir == FocusCursor::kRight) next = kRight[item];
        if (dir == FocusCursor::kLeft) next = kLeft[item];
        break;
    }
    case 7:
        if (dir == FocusCursor::kDown) next = before;
        break;
    case 8:
        if (dir == FocusCursor::kUp) next = power_item;
        break;
    case 9:
        if (dir == FocusCursor::kDown) {
            next = power_item;
        } else if (dir == FocusCursor::kRight || f->confirm) {
            next = 11;
            // The confirm is held back here and raised again by item 11 on its frame 0.
            f->confirm = 0;
            silent = true;
        } else if (dir == FocusCursor::kLeft) {
            next = 10;
            silent = true;
        }
        break;
    case 10: case 11:
        // Items 10 and 11 are only passed through: on frame 0 they raise confirm and ask for 9
        // again.
        if (c->frames == 0) {
            next = 9;
            f->confirm = 1;
            silent = true;
        }
        break;
    case 12: case 13: {
        const s16 other = item == 12 ? 13 : 12;
        // Arriving from the other of the pair raises confirm by itself, so moving between 12 and
        // 13 also presses the new one. The frame test limits this to the first frame.
        if (c->frames == 0 && before == other) {
            f->confirm = 1;
        } else if (f->confirm) {
            next = other;
            f->confirm = 0;
            silent = true;
        } else if (dir == FocusCursor::kRight || dir == FocusCursor::kLeft) {
            // The current item counts as the other one, so the move is a change.
            const s16 wanted = dir == FocusCursor::kRight ? 13 : 12;
            if (item == wanted) c->current = other;
            next = wanted;
            silent = true;
        } else if (dir == FocusCursor::kUp) {
            next = 9;
        } else if (dir == FocusCursor::kDown) {
            next = 8;
        }
        break;
    }
    case 14: case 15: case 16: {
        const s16 i = static_cast<s16>(item - 14);
        if (dir == FocusCursor::kRight) next = static_cast<s16>(14 + (i + 1) % 3);
        // Adding 2 steps back by one without a negative remainder: from 14, i is 0 and the result
        // is 16.
        if (dir == FocusCursor::kLeft) next = static_cast<s16>(14 + (i + 2) % 3);
        if (dir == FocusCursor::kDown) {
            // The target below depends on the top screen's state: with 1 the item straight below
            // is taken, so 15 leads to 18.
            if (top == 0) {
                next = item == 16 ? 20 : 21;
            } else if (top == 1) {
                next = static_cast<s16>(17 + i);
            } else {
                next = 20;
            }
        }
        break;
    }
    case 17: case 18: case 19: {
        const s16 i = static_cast<s16>(item - 17);
        if (dir == FocusCursor::kUp) next = static_cast<s16>(14 + i);
        if (dir == FocusCursor::kDown) next = 20;
        if (dir == FocusCursor::kRight) next = static_cast<s16>(17 + (i + 1) % 3);
        if (dir == FocusCursor::kLeft) next = static_cast<s16>(17 + (i + 2) % 3);
        break;
    }
    case 20:
        if (dir == FocusCursor::kUp) {
            if (top == 1) {
                next = 19;
            } else if (!in_file_buttons(before)) {
                // Not reached when the focus came from 14 to 16; next then stays -1 and the
                // standing request is returned.
                next = 16;
            }
        }
        if (dir == FocusCursor::kLeft && top == 0) next = 21;
        break;
    case 21:
        if (dir == FocusCursor::kUp && !in_file_buttons(before)) next = 15;
        if (dir == FocusCursor::kRight) next = 20;
        break;
    case 22:
        if (dir == FocusCursor::kRight) next = 23;
        break;
    case 23:
        if (dir == FocusCursor::kLeft) next = 22;
        break;
    default:
        break;
    }
    if (next < 0) return stay;
    // Silent moves skip the sound and also keep the slide of the last audible move.
    if (next != item && !silent) {
        f->slide_x = f->slide_y = 0;
        if (dir == FocusCursor::kRight) f->slide_x = 1;
        if (dir == FocusCursor::kLeft) f->slide_x = -1;
        if (dir == FocusCursor::kUp) f->slide_y = -1;
        if (dir == FocusCursor::kDown) f->slide_y = 1;
        SoundBank::Play(f->kind == 2 ? 5 : 4);
    }
    return next;
}

// Offsets are in whole pixels, and an unknown kind gives none.
void FocusMarkerOffset(u32 kind, s32* dx, s32* dy) {
    *dx = 0;
    *dy = 0;
    switch (kind) {
    case 0: case 3: *dy = -22; break;
    case 1: *dy = 16; break;
    case 2: *dx = 32; break;
    case 4: *dy = -16; break;
    case 5: *dx = -25; break;
    default: break;
    }
}

void FocusMarkerPlace() {
    FocusCursor* f = Focus();
    if (!f || f->focus->current == FocusCursor::kNone || f->kind == 2) return;
    // A busy message window hides the marker, except for kind 5.
    if (f->kind != 5 && MsgWindow::IsBusy()) return;
    const TouchItem* item = engine_item(static_cast<u32>(f->focus->current));
    if (!item) return;
    // Over the first four frames the marker lies 6, 4.5, 3 and 1.5 pixels back, and from frame 4
    // on it is in place. On frame 1 that is (1024 - 4096) * 6 = -18432, or -4.5 pixels.
    const u32 n = f->focus->frames;
    // The marker starts 6 pixels back along the move and slides into place.
    const fx32 s = n < 4 ? (static_cast<fx32>(n) * 4096 / 4 - 4096) * 6 : 0;
    s32 dx, dy;
    FocusMarkerOffset(f->kind, &dx, &dy);
    Billboard* m = f->marker;
    // The item's fraction is dropped before the offset is added, while the slide keeps its own.
    // For kind 5 an item at 100.5 puts the resting marker at 75.
    m->x = (((item->billboard->x >> 12) + dx) << 12) + s * f->slide_x;
    m->y = (((item->billboard->y >> 12) + dy) << 12) + s * f->slide_y;
    const TitleCamera* camera = title_engine_camera(1);
    if (camera) m->Project(camera);
    Billboard::Draw(m);
}

}  // namespace TitleEngine

}  // namespace title
