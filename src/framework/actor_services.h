// What the actor base uses of services beside it: the save-data queries (area
// showing, level parts) and the global clipper (their own headers), the stage's words (current level, play mode, the
// per-part death tables), the player table, the camera matrix and the global
// clipper, the frame's shadow list, the result probe of the diagnostics, and
// the release of an actor's effect handle and sound position. Their owners
// provide the bodies; until then the stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"
// The save-data queries (IsAreaShowing, GetLevelPart) and the 3D set-up
// helpers (the global clipper and its sphere test) are built: their own
// headers declare them.
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/save/save_data.h"

struct Matrix4x3;
struct Vec3;
// The stage's current level byte and play-mode byte.
s8 game_current_level();
u8 game_play_mode();
// The 64-byte death table of a level part (512 spawn-slot bits).
const u32* level_part_death_table(s32 part);
// The player table: seats 0 to count - 1 (game_player_count, src/game_services.h),
// null for an empty seat.
void* game_player_actor(int slot);
// The camera matrix (twelve 20.12 words).
s32* game_camera_matrix();
// The diagnostics' result probe, null unless installed.
using ResultProbe = void(u32 value, u32 narrowed, int kind, const char* label, const void* caller);
ResultProbe* result_probe();
