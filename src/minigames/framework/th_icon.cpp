// The touch icon base: set-up, the blink after a fire and the stylus test.
#include "src/minigames/framework/th_icon.h"

#include "src/game_services.h"
#include "src/minigames/framework/mg_framework_services.h"

void dThIcon_c::Init(s32 touch_mode, s16 x, s16 y, s16 half_w, s16 half_h) {
    // The parameters x and y hide the fields of the same name, so these two need this->.
    this->x = x;
    this->y = y;
    halfW = half_w;
    halfH = half_h;
    blink = 0;
    selected = 0;
    enabled = 1;
    held = 0;
    touchMode = touch_mode;
    reload = kThIconBlinkReload;
}

void dThIcon::CountDownBlink(dThIcon_c* icon) {
    if (icon->blink <= 0) return;
    // The step can be more than 1 and overshoot zero, hence the reset below. With a step of 3, a
    // blink of 10 goes 7, 4, 1, -2 and ends on the fourth call.
    icon->blink -= static_cast<s32>(game_frame_step_word());
    if (icon->blink > 0) return;
    icon->blink = 0;
    // This undoes the flip made by MgTouchHold_Release.
    icon->selected = icon->selected ? 0 : 1;
    if (icon->touchMode > 0) icon->enabled = 1;
}

bool MgPlayerNearRange(dThIcon_c* icon, int player) {
    if (!icon->enabled) return false;
    if (player < 0) player = GetLocalPlayerIndex();
    const u16* touch = GetPlayerTouchRecord(player);
    // Word 2 of the record is zero while the stylus is up. Clearing held then lets the next
    // slide-in fire.
    if (!touch || !touch[2]) {
        icon->held = 0;
        return false;
    }
    const s32 dx = static_cast<s16>(touch[0]) - icon->x, dy = static_cast<s16>(touch[1]) - icon->y;
    // Both edges count as inside: a half width of 8 accepts 17 columns, -8 to 8.
    const bool inside = dx >= -icon->halfW && dx <= icon->halfW && dy >= -icon->halfH && dy <= icon->halfH;
    if (!inside) {
        icon->held = 0;
        return false;
    }
    bool fires = false;
    if (icon->touchMode == kThIconNewTouch) fires = touch[3] != 0;
    else if (icon->touchMode == kThIconSlideIn) fires = icon->held == 0;
    // Set only after the slide-in test has read the previous frame's value; otherwise that mode
    // could not fire.
    icon->held = 1;
    return fires;
}

void MgTouchHold_Release(dThIcon_c* icon) {
    icon->enabled = 0;
    icon->selected = icon->selected ? 0 : 1;
    icon->blink = icon->reload;
}

void MgTouchHold_Toggle(dThIcon_c* icon) {
    if (!icon->selected)
        icon->selected = 1;
    else
        MgTouchHold_Release(icon);
}
