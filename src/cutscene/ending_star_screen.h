// The ending's star screen (cast 46 of the cutscene scripts): up to four star
// sprites (one per character unlocked in the save) fly in and circle the
// picture, a sparkle emitter hops from star to star, a window opens over the
// sub screen's picture, caption sprites and a logo appear, and pairs of ending
// texts fade in and out. Its behaviour lives in ten small state tables of
// the game's data (A-J), whose cells the start-up seats with the host
// functions here (cutscene_seats.h) and which the controller runs by its state
// bytes.
//
// Start: cast command 20 (ending_screen_start) makes the 1304-byte controller
// from the game heap and starts a screen. Stop: the cast's CleanupResources
// frees it with its tile buffer. State: the controller. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/particle/particle_manager.h"

inline constexpr u32 kEndingControllerBytes = 1304;
inline constexpr u32 kEndingStars = 4, kEndingCaptions = 5;

struct EndingStar {
    s32 x, y;  // 20.12 screen pixels
    s32 speed;
    s32 radius;
    s32 targetX, targetY;
    s32 scale, scale2;
    s32 vx, vy;
    u16 angle;
    u16 delay;
    u16 counter;
    u16 colourStep;
    u16 counter2;
    u16 angularStep;
    s32 total;
    s32 limit;
    u8 active;
    u8 visible;
    u8 state;  // row of table E
    u8 phase;  // row of tables B, D or H
    u8 sparkle;
    u8 colourHold;
    u8 variant;  // the dance's variant (1-8)
    u8 pad[9];
};
static_assert(sizeof(EndingStar) == 76);

struct EndingWindow {
    s32 offsetX, offsetY;  // 20.12, zero or negative
    s32 left, top, right, bottom;
    s32 growX, growY;
    u16 delay;
    u8 active;
    u8 controllerState;  // row of table C
    u8 windowState;      // row of tables A and F
    u8 pad[11];
};
static_assert(sizeof(EndingWindow) == 48);

struct EndingCaption {
    s32 x, y;
    u16 counter;
    u8 active;
    u8 visible;
    u8 sprite;
    u8 palette;
    u8 pad[6];
};
static_assert(sizeof(EndingCaption) == 20);

struct EndingText {
    u16 counter;
    u16 subCounter;
    u8 active;
    u8 state;  // row of table G
    u8 blendStep;
    u8 message;
};

struct EndingLogo {
    s32 x, y;
    u8 visible;
    u8 active;
    u8 pad[2];
};

struct EndingLogoScale {
    s32 scale;
    s16 scale2;
    u16 pad;
    u32 pointer;
    u8 frames;
    u8 active;
    u8 counter;
    u8 pad2;
};

struct EndingController {
    EndingStar stars[kEndingStars];
    EndingWindow window;
    EndingCaption captions[kEndingCaptions];
    EndingText text;
    EndingLogo logo;
    EndingLogoScale logoScale;
    u8 sparkleStar;
    u8 finale;
    u8 unlocked;  // characters unlocked in the save (stars in play)
    u8 pad;
    u32 emitter;
    dPa_c::edStarKiraCallback_c sparkles;
    s16 sparkleScale[2];
    P32<u8> tiles;  // the 16 KiB star-tile buffer (file 556)
};
static_assert(sizeof(EndingController) <= kEndingControllerBytes);

// Command 20's start of screen s, command 21's step, the per-frame step, the
// drawing and the release of the graphics buffer.
void ending_controller_start(EndingController* c, u8 screen);
void ending_controller_step(EndingController* c, u8 step);
void ending_controller_frame(EndingController* c);
void ending_controller_draw(EndingController* c);
void ending_controller_release(EndingController* c);

// The ten state tables by their console addresses, and their row counts.
inline constexpr u32 kEndingTables[10] = {0x02110e24, 0x02110e34, 0x02110e4c, 0x02110e64, 0x02110e7c,
                                          0x02110e9c, 0x02110ebc, 0x02110eec, 0x02110f34, 0x02110f9c};
inline constexpr u32 kEndingTableRows[10] = {2, 3, 3, 3, 4, 4, 6, 9, 13, 22};
