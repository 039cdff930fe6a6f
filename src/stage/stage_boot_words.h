// What the Stage's boot reads and writes of the save data's and the 2D side's
// words, in units of their own (their headers do not go with the level path's
// nor with the Stage's: the 2D side names a Stage function of its own).
#pragma once

#include "hosting/types.h"

bool stage_character_unlocked(int character);
void stage_vs_star_counts_clear();
u8 stage_layer_mask(int engine);
void stage_layer_mask_set(int engine, u8 mask);
