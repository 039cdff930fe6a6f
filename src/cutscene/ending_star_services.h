// What the ending's star screen reads of the game's data and of the text
// printer. The tables come from the game data (src/cutscene/
// ending_screen_data.cpp): null when it lacks them, and the screen then leaves
// out what they steer (the stars stay where
// their rows put them, nothing is drawn from a missing sprite).
#pragma once

#include "hosting/types.h"

struct EndingCaptionPlace {
    s16 x, y;  // from (224, 102)
    u8 sprite;
    u8 palette;
};
struct EndingStarData {
    s32 velocity[4][2];            // table D: per-star (vx, vy), 20.12
    s32 target[4][2];              // table D: per-star target, 20.12
    s32 limit[4];                  // the dance's angle limit per star
    u8 delay[4];                   // the fly-in delay per star (x 64 frames)
    u16 startAngle[4];             // table H row 0
    u16 nextAngle[8][4];           // the new start angle of each phase change
    u8 logoFrames[8];              // frame counts at which the logo scale grows
    EndingCaptionPlace captions[3][5];  // by unlocked count - 2 (at least 0)
    u8 colourBlocks[32][4];        // the tile blocks of a colour step
};
static_assert(sizeof(EndingStarData) == 384);
const EndingStarData* ending_star_data();
// The sprite definitions: the four stars, the two sparkles, the captions by
// sprite number, the four logos (by language).
enum class EndingSprite : u8 { Star, Sparkle, Caption, Logo };
const void* ending_star_sprite(EndingSprite kind, u32 index);
// Prints message 590 + n of the ending texts into the sub screen's BG0,
// centred, line by line (the text printer).
void ending_text_print(u32 n);
