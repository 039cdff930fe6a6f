// The title engine's pad focus cursor: the pad works the stylus-built menus by
// moving a focus between the touch items along a navigation map, drawing a
// marker beside the focused item, and turning a confirm press into a touch at
// the focused item's position, which the item then takes as a stylus press.
//
// Start: TitleEngine::FocusCreate at the engine's init. Stop:
// TitleEngine::FocusDelete at its teardown. State: the cursor pointer and the
// confirm toggle in an image band; the record in the engine's heap. Game
// thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/system/console_services.h"

namespace title {

struct StateCursor;
struct Billboard;

struct FocusCursor {
    static constexpr s16 kNone = 255;
    enum : s32 { kUp = 0, kDown = 1, kRight = 2, kLeft = 3, kNoDirection = -1 };
    P32<StateCursor> focus;
    P32<Billboard> marker;
    u32 kind;
    s16 slide_x, slide_y;
    u32 confirm;
    s32 direction;
    s32 remembered;
};
static_assert(sizeof(FocusCursor) == 28);

// The cartridge's look of the focus marker for each item group (marker kinds
// 0-5): the background panel it shows, the texture row inside the panel, the
// marker's size, the cell's extra width and height and the anchor offsets.
struct FocusLookRow {
    u16 panel;
    u16 texture_x, texture_y;
    u16 width, height;
    u16 extra_width, extra_height;
    s16 anchor_x, anchor_y;
};
static_assert(sizeof(FocusLookRow) == 18);
// The look rows by key from the game's data ("title.focus.looks").
struct FocusLookTables {
    P32<const FocusLookRow> rows;
    u32 count;
};

struct FocusWords {
    P32<FocusCursor> cursor;
    u32 confirm_toggle;
};
FocusWords& focus_words();

namespace TitleEngine {
void FocusCreate();
void FocusDelete();
StateCursor* FocusState();
FocusCursor* Focus();
// Rewrites the frame's touch from the pad (after the key record's update).
void PadToTouch(TouchSample* touch);
// The item the focus should ask for next.
s16 FocusNavigate();
void FocusMarkerPlace();
void FocusMarkerOffset(u32 kind, s32* dx, s32* dy);
}  // namespace TitleEngine

}  // namespace title
