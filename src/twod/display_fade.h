// The display fade of the two engines: the fade mode of each engine's master
// brightness (bits 14-15: 1 toward white, 2 toward black, 0 and 3 none) and the
// brightness factor of both (bits 0-4, at most 16; a negative brightness is
// taken by its magnitude). Each writes only its own bits. Registers: the two
// master brightness registers, through the register layer. Game thread.
#pragma once

#include "hosting/types.h"

void DisplayFadeMode(u32 mode);
void DisplayFadeModeSub(u32 mode);
void DisplayBrightness(s32 brightness);
