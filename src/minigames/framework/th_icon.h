// src/minigames/framework: the minigame framework: the scene base every
// minigame derives from (mg_base.h) and the pieces other scenes build on. Here
// the touch icon base dThIcon_c: a rectangle around a
// position that a player's stylus fires, with a blink after it fired. Calls
// the game layer's framework (the frame step) and the input records through
// mg_framework_services.h.
//
// Start: dThIcon_c::Init. Stop: nothing to release. State: the icon's own
// fields (inside its owner's record). Game thread.
#pragma once

#include <cstddef>

#include "hosting/seats/slots.h"
#include "hosting/types.h"

// Touch modes: 1 fires on a new touch inside the icon, 2 on the first frame
// the touch lies inside it (the stylus may slide in); others never fire.
enum ThIconTouchMode : s32 { kThIconNever = 0, kThIconNewTouch = 1, kThIconSlideIn = 2 };
inline constexpr s32 kThIconBlinkReload = 10;

struct dThIcon_c {
    u32 vtable;     // +0x00 the class's seat
    s16 x, y;       // +0x04 the centre
    s16 halfW;      // +0x08
    s16 halfH;      // +0x0A
    s32 blink;      // +0x0C frames left of the blink after a fire
    u8 selected;    // +0x10 (highlighted)
    u8 enabled;     // +0x11
    u8 held;        // +0x12 the stylus was inside last frame
    u8 pad;
    s32 touchMode;  // +0x14 ThIconTouchMode
    s32 reload;     // +0x18 the blink's length

    // Set-up: position, half sizes and touch mode; enabled, not selected nor
    // held, no blink, the blink's reload 10. The seat word is the caller's.
    void Init(s32 touch_mode, s16 x, s16 y, s16 half_w, s16 half_h);
};
static_assert(sizeof(dThIcon_c) == 28);
static_assert(offsetof(dThIcon_c, blink) == 12 && offsetof(dThIcon_c, touchMode) == 20);

// The icons' tables: slot 0 the tick (dThIcon_c's blink countdown), slot 1
// the draw (dThIcon_c's draws nothing).
struct ThIconInterface : SmallTableInterface {};
namespace slot {
using IconTick = Slot<ThIconInterface, 0, void()>;
using IconRender = Slot<ThIconInterface, 1, void()>;
}  // namespace slot

namespace dThIcon {
// While the blink runs it goes down by the frame step; when it reaches 0 the
// icon's selection flips back and an icon that can fire is enabled again.
void CountDownBlink(dThIcon_c* icon);
}  // namespace dThIcon

// Whether the player's stylus (-1: this console's player) fires the icon;
// keeps the held flag. A disabled icon never fires.
bool MgPlayerNearRange(dThIcon_c* icon, int player);
// After a fire: disabled, the selection flipped, the blink started.
void MgTouchHold_Release(dThIcon_c* icon);
// Selects an unselected icon, else releases it.
void MgTouchHold_Toggle(dThIcon_c* icon);
