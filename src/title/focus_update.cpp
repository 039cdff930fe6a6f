// The title's focus update, run by the pad step while an item is focused: on
// a new focus the marker's kind and look follow the item's group (and a focus
// from nothing slides the marker in from below); then, by screen and top
// state, the next focus comes from the navigation map, is moved for the file
// select's pages, forced onto the yes and no items while they are shown (the
// marker sliding in from the side) and back to the item focused before, or
// cleared. A file focused on the file select is the one the focus returns to.
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/focus_cursor.h"
#include "src/title/input_history.h"
#include "src/title/sound_bank.h"
#include "src/title/title_display_services.h"
#include "src/title/touch_items.h"

namespace title::TitleEngine {

namespace {

constexpr s16 kNone = FocusCursor::kNone;

// The marker kind of an item's group (-1: the item has none).
s32 group_of(s16 item) {
    if (item >= 0 && item <= 2) return 0;
    if (item == 7) return 1;
    if (item >= 8 && item <= 13) return 2;
    if (item >= 14 && item <= 16) return 3;
    if (item >= 17 && item <= 21) return 4;
    if (item == 22 || item == 23) return 5;
    return -1;
}

bool yes_and_no_shown() {
    const TouchItem* yes = engine_item(22);
    const TouchItem* no = engine_item(23);
    return (yes && yes->motion && yes->motion->visible) || (no && no->motion && no->motion->visible);
}

void new_focus(TitleEngineRecord* e, FocusCursor* f, s16 item) {
    if (f->focus->before == kNone) {
        f->slide_x = 0;
        f->slide_y = -1;
    }
    const s32 kind = group_of(item);
    if (kind < 0) return;
    f->kind = static_cast<u32>(kind);
    if (kind == 2) e->picked = item;
    FocusMarker::Look(f->marker, f->kind);
}

void title_screen(TitleEngineRecord* e, StateCursor* focus) {
    const StateCursor* top = e->top;
    if (top->requested != -1 || (top->current != 0 && top->current != 8)) {
        focus->requested = kNone;
        return;
    }
    if (top->current == 8 && top->frames < 2 && e->keys) {
        e->keys->flags |= 1;
        e->keys->ClearCounters();
    }
    focus->requested = FocusNavigate();
}

void slide(FocusCursor* f, s16 x, s16 y) {
    f->slide_x = x;
    f->slide_y = y;
}

// False when the top state has the focus cleared and nothing else done.
bool file_select(TitleEngineRecord* e, FocusCursor* f) {
    StateCursor* focus = f->focus;
    const StateCursor* top = e->top;
    const s16 item = focus->current;
    if (top->frames == 0) {
        switch (top->current) {
        case 0:
            if (item >= 17 && item <= 19) focus->requested = 21;
            break;
        case 1:
            if (item == 21) focus->requested = 17;
            break;
        case 3: case 7: case 9:
            if (item >= 17 && item <= 19) focus->requested = 14;
            break;
        case 11: case 12:
            focus->requested = kNone;
            return false;
        default: break;
        }
    }
    // The navigation map keeps a move asked above unless the pad moves on.
    focus->requested = FocusNavigate();
    const s16 now = focus->current;
    if (yes_and_no_shown()) {
        if (now != 22 && now != 23) {
            if (now == kNone) SoundBank::Play(3);
            f->remembered = now;
            focus->requested = 23;
            slide(f, 1, 0);
        }
    } else if (now == 22 || now == 23) {
        // With nothing remembered the request is none: the focus stays.
        focus->requested = static_cast<s16>(f->remembered);
        f->remembered = -1;
        slide(f, 0, 1);
    }
    return true;
}

bool is_file(s16 item) { return item >= 14 && item <= 16; }

}  // namespace

void FocusUpdate() {
    TitleEngineRecord* e = title_engine();
    FocusCursor* f = Focus();
    if (!e || !f || !f->focus || !e->screen || !e->top) return;
    StateCursor* focus = f->focus;
    if (focus->frames == 0 && focus->current != kNone) new_focus(e, f, focus->current);
    switch (e->screen->current) {
    case 0: title_screen(e, focus); break;
    case 5:
        if (!file_select(e, f)) return;
        break;
    default: focus->requested = kNone; break;
    }
    if (is_file(focus->current)) f->remembered = focus->current;
}

}  // namespace title::TitleEngine
