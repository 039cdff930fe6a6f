// The level mount registry and the level tables the level path reads.
//
// Start: level_mount_register_all fills the registry once per process (the
// shared bring-up, the level-name dump and the versus start call it). Stop:
// never. State: host statics of level_mount.cpp: the 52 mount routines, the
// crossing frame routine, the interlude flag and the current level record.
// No registers are hooked.
#pragma once

#include "hosting/types.h"

inline constexpr int kLastLevel = 51;
inline constexpr int kDebugRows = 54;

using LevelMountRoutine = u8*();

struct LevelMountRegistry {
    // One frame of the game while the Stage is away; non-zero when the window closed.
    int (*crossing_frame)(int frame) = nullptr;
    // Set while the star select runs between two levels.
    u32 interlude_running = 0;
    LevelMountRoutine* mount[kLastLevel + 1] = {};
};
LevelMountRegistry& level_mount_registry();

// 1, or 0 with the REGISTER REFUSED line for a level above 51 or no routine.
int port_level_mount_register(int level, LevelMountRoutine* routine);
// The level's LVL_Overlay record from its mount routine; null when not mounted.
void* level_mount_call(int level, int argument);
// The game's level table: the console address of the level's LVL_Overlay record
// (0 above 51). Its overlay number is rom_level_overlay_number (level_boot.h).
u32 rom_level_overlay_address(int level);

// The debug level select's rows: 54; a row's level and entrance (1 when the
// level is 0 or more).
int debug_row_count();
int debug_row(int row, int* level, int* entrance);
