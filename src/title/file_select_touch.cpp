/*
 * Turns each frame's touch phase and touched element into the item the menu is to request next,
 * and keeps the page, the page flags and the remembered item in step with it. While the items are
 * not busy the page is shown first; then the phase picks the branch. A release passes through
 * release_request before FileSelect_Navigate, so the navigation sees the request set there. All
 * state lives in the engine's records, and both routines do nothing when a record they need is
 * null.
 */
#include "src/title/file_select_touch.h"

#include <cstring>

#include "hosting/message/message_services.h"
#include "src/title/menu_engine_services.h"

namespace {

constexpr fx32 kPageOnePosition = -4288, kPagePosition = -4296;
constexpr u32 kBackSound = 3;
constexpr u32 kControlReset = 0x1;

u32 page_of(s16 item, u32 fallback) {
    if (item >= 0 && item <= 2) return 0;
    if (item == 7) return 1;
    if (item >= 8 && item <= 13) {
        // A side effect of the lookup: showing page 2 also stores its item as the last one.
        if (s16* last = file_select_last_item()) *last = item;
        return 2;
    }
    if (item >= 14 && item <= 16) return 3;
    if (item >= 17 && item <= 21) return 4;
    if (item == 22 || item == 23) return 5;
    return fallback;
}

void set_flags(FileSelectCursor* c, u16 a, u16 b) {
    c->pageFlags[0] = a;
    c->pageFlags[1] = b;
}

bool in(s16 v, s16 lo, s16 hi) { return v >= lo && v <= hi; }

// A release on an element whose sub-state is 0: the request its type sets
// first; false for the types that end the step at once.
bool release_request(FileSelectItems* items, const FileSelectTouchedElement& e) {
    // A non-zero sub-state presets nothing, but the release still goes on to navigation.
    if (e.subState != 0) return true;
    const s16 cur = items->current;
    switch (e.type) {
        case 0:
            if (in(cur, 17, 19)) items->requested = 21;
            break;
        case 1:
            if (cur == 21) items->requested = 17;
            break;
        case 3:
        case 7:
        case 9:
            if (in(cur, 17, 19)) items->requested = 14;
            break;
        case 11:
        // The false makes FileSelect_StepTouch return at once, so neither the back button nor the
        // remembered item is handled.
        case 12: items->requested = kNoItem; return false;
        default: break;
    }
    return true;
}

}  // namespace

void FileSelect_ShowPage(u32, u32 fallback) {
    FileSelectCursor* c = file_select_cursor();
    if (!c || !c->items) return;
    const u32 page = page_of(c->items->current, fallback);
    c->pageIndex = page;
    FileSelect_SetUpPagePanel(&c->pagePanel, page, page == 1 ? kPageOnePosition : kPagePosition);
}

void FileSelect_StepTouch() {
    FileSelectCursor* c = file_select_cursor();
    FileSelectTouch* t = file_select_touch();
    if (!c || !c->items || !t) return;
    FileSelectItems* items = c->items;
    if (items->busy == 0) {
        if (items->page == kNoItem) set_flags(c, 0, 1);
        // With no page set the fallback is 1, but a current item that has its own page still wins.
        FileSelect_ShowPage(0, items->page == kNoItem ? 1u : static_cast<u32>(items->page));
    }
    const FileSelectTouchedElement& e = t->touched;
    switch (t->phase) {
        case kTouchNone:
            if (e.type == 0 || e.type == 8) {
                if (e.type == 8 && e.subState <= 1 && t->controls) {
                    std::memset(t->controls->pairs, 0, sizeof t->controls->pairs);
                    t->controls->flags |= kControlReset;
                }
                items->requested = e.itemId == -1 ? FileSelect_Navigate(items->current, items->requested, t) : kNoItem;
            } else {
                items->requested = kNoItem;
            }
            break;
        case kTouchReleased:
            if (!release_request(items, e)) return;
            items->requested = FileSelect_Navigate(items->current, items->requested, t);
            if (items->current == 22 || items->current == 23) {
                if (t->backButton != 0) {
                    items->requested = static_cast<s16>(c->remembered);
                    c->remembered = -1;
                    set_flags(c, 0, 1);
                }
            } else if (t->backButton == 0) {
                items->requested = 23;
                if (items->current == kNoItem) Sound::PlayBank2(kBackSound);
                // Kept so that a later release on 22 or 23 can request this item again.
                c->remembered = items->current;
                set_flags(c, 1, 0);
            }
            break;
        default: items->requested = kNoItem; break;
    }
    // Runs in each phase, so 14 to 16 are remembered without any release.
    if (in(items->current, 14, 16)) c->remembered = items->current;
}
