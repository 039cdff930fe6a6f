// What the save-data queries read of the game's data image: the save block, the
// level tables, the current level and act, the game's global flag word, the
// mode checks the character query makes and the per-player records. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/game_data_words.cpp and seams/save_block.cpp.
#pragma once

#include "hosting/types.h"

// A byte table of the image with the number of entries it holds.
struct GameByteTable {
    const u8* bytes;
    u32 count;
};

// The course of each level id (signed bytes) and the level part of each.
GameByteTable game_level_course_table();
GameByteTable game_level_part_table();
// The current level's area table (12-byte entries; count = entries).
GameByteTable game_area_table();
// The star camera word of the current course (eight 4-bit settings).
u32 game_star_camera_word();
// The current level id and the act byte of the level set-up.
s8 game_current_level();
int game_current_act();
// The game's global flag word.
u32 game_global_flag_word();
// The mode checks the character query makes first (CheckCharAndModeBytes).
bool CheckCharAndModeBytes();
// The star-slot table (12 entries), the versus star counts (one per player),
// the last collected star word and the per-player records (36 bytes each).
struct StarSlot;
StarSlot* game_star_slots();
u8* game_vs_star_counts();
inline constexpr int kVsPlayers = 16;
s32* game_last_collected_star();
u8* game_player_record(int player);
inline constexpr int kPlayerRecords = 16;
inline constexpr u32 kPlayerRecordBytes = 36;
inline constexpr u32 kPlayerRecordAngle = 34;  // the 16-bit angle word
