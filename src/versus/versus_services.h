// What the versus rules and the tag mode need of others: the game's versus
// star total, the Stage's end-of-match guard words (in the console image,
// src/versus/vs_rules.cpp) and the player's character swap (a stand-in in
// seams/player.cpp until the player builds it).
#pragma once

#include "hosting/types.h"

// The stars held by the players taking part (as many as the player count
// says, at most the band's four), summed as a byte that wraps
// (src/versus/vs_stars_obtained.cpp).
u8 NumVsStarsObtained();
// The Stage's end-of-match guard word and its sub-counter, for the time-up line.
u32 vs_stage_guard_word();
u32 vs_stage_guard_sub_counter();
// Swaps a player's character (the low two bits of the argument).
void player_swap_character(void* player, int index);
