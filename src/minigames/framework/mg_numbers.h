// The minigame framework's number writers: scores, counts and times drawn
// digit by digit from the framework's digit table (digit d of set s at entry
// s + d) through a drawing route (mg_draw_routes.h). Game thread.
#pragma once

#include "hosting/types.h"

inline constexpr int kMgDigitTableEntries = 40;

// The digit table's sprite definition of entry n, null without the table.
const void* mg_digit_sprite(s32 entry);

// Digits 16 pixels apart, as many as the value has (0 draws one 0); mode 0
// centres them on x, mode 2 puts the first at x, any other mode the last at x.
// Drawn from the last digit to the first.
void MgDrawNumberCentred(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 mode, s32 digit_set);
// At most six digits 8 pixels apart (the value capped at 999999), no leading
// zeros; mode 0 centres, mode 1 ends at x, mode 2 starts at x. Digit set 0 is
// set 10 and set 20 is set 30.
void MgDrawNumberSix(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 mode, s32 digit_set);
// Up to four digits 32 pixels apart centred on x (the value capped at 9999),
// each turned by the 16-bit angle and scaled (4096 = 1.0). Each call counts.
void MgDrawNumberRotated(s32 x, s32 y, u32 value, s32 route, s32 palette, s32 scale, s32 angle);
// Calls of the rotated writer this run.
u32 mg_rotated_number_calls();
