// The game words the level HUD and the minimap own: the slide state, the
// countdown's frame timer and finished byte, the displayed health, the timer's
// running byte, the versus suppress byte, the current map layer and the two
// latches of the map, the arrows byte of the bottom screen and the leave flag.
// They live in one band of the console image (a savestate carries them) and
// survive the HUD's own teardown; its set-up sets them again.
#pragma once

#include "hosting/types.h"

struct HudWords {
    u8 slideState;        // 0-6
    u8 countdownFinished;
    u8 displayedHealth;   // 0-8
    u8 timerRunning;
    u8 versusSuppress;
    u8 leaveFlag;
    s8 currentLayer;      // -1: no map
    u8 rotateLatch;
    u8 zoomBackLatch;
    u8 arrowsByte;        // the bottom screen's mode marks are refreshed
    u8 starHide;          // set by the star objects while a star is shown
    u8 touchModeSwitch;   // the bottom screen's control mode was switched
    u16 countdownTimer;   // frames, starts at 180
    u16 panelTimer;
    u8 buttonState[4];    // per player: 0 none, 1 a strip button, 2 the extra button
    u16 heldKey[4];       // per player: the strip button held
    u16 highlight;        // the extra button's lit frames
    u8 rowOrder;          // the bottom rows: 0 none, 1 red coins first, 2 silver stars first
    u8 pad;
};
HudWords& hud_words();
// The pause menu's names for two of them.
u8& hud_state_byte();
u8& hud_leave_flag();
// The level boot's reset of them, with the display state byte and the current
// graphics block (none: the level draws through none of its own).
void level_display_words_reset(int level);
