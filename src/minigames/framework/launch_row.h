// The minigames' launch rows: the menu module's table of 36 rows of 0x34
// bytes (scene id in the first 16 bits, then the fade parameter, the score
// type and cap, the no-rank flag, ..., the music id and mode in words 10 and
// 11, the menu word in 12), and the current launch row, the copy of the
// chosen row the framework reads while a minigame runs: the game's own block
// where the build tables bind it, else a word block of the console image, so
// a savestate carries it either way. The host's glue fills it when a
// minigame scene is started without the menu. Game thread only.
#pragma once

#include "hosting/types.h"

struct MgLaunchRow {
    u32 word[13];
};
static_assert(sizeof(MgLaunchRow) == 0x34);

inline constexpr int kMgLaunchRows = 36;
inline constexpr int kFirstMinigameScene = 361, kLastMinigameScene = 390;

MgLaunchRow& mg_current_launch_row();
// The menu module's launch table (kMgLaunchRows rows): the module data's
// when it holds the table as one run of whole rows, else the one the build
// tables bind; null without either. The menu and the scene run's glue both
// read it here.
const MgLaunchRow* mg_launch_table();
// The row of a minigame scene in a launch table; null outside 361..390,
// without a table, or when no row names the scene.
const MgLaunchRow* mg_launch_row_of(const MgLaunchRow* table, int scene, int* row_number = nullptr);

// The scene request's fade parameter of a minigame scene (word 1 of its row
// in the table); 0 outside 361..390 or without a row.
u32 mg_snd_launch_row_word(int scene, const MgLaunchRow* table = mg_launch_table());
// A minigame scene's row copied into the current launch row (one line); a
// scene without a row leaves it as it is (one line); others do nothing.
void mg_snd_apply_scene(int scene, const MgLaunchRow* table = mg_launch_table());

// The same under the scene run's names (its level services).
u32 mg_launch_param(int scene);
void mg_music_apply(int scene);
