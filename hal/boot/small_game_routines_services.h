// The words of the game's image that the small game routines read: the latch
// byte, the current-character and session bytes, the index tables with their
// default records, the level byte and table, the restart angles of the screen
// records, and the unlock count of the actors. Their stand-ins are in
// seams/game_data_words.cpp and seams/common_actors.cpp.
#pragma once

#include "hosting/types.h"

u8& game_vcall_latch_byte();
u8 game_current_character_byte();
u8 game_session_byte();
// The 392 words of the index table and the address of its default record.
const u32* game_table392();
u32 game_table392_default();
s8 game_level_byte();
// The 52 words of the level table and the address of the default level record.
const u32* game_level_table();
u32 game_level_default();
const u32* game_word_table();
// The four restart angles of a set of screen records.
const u16* motion_restart_angles();
int unlock_bits_count();
