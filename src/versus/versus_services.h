// What the versus rules and the tag mode need of services not built yet:
// the game's versus star total, the Stage's end-of-match guard words and the
// player's character swap. Stand-ins: seams/versus.cpp, seams/player.cpp.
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

// The versus entry's language tables of file ids (src/versus/vs_entry_graphics.h):
// cartridge data of the entry's overlay, read from its data in the image.
struct VsEntryFileTables;
bool vs_entry_file_tables(VsEntryFileTables* out);
