// What the camera helpers use of services beside them: the camera's state
// change and projection set-up, the game data's camera-mode records, camera
// points and offset vectors, the area switch, the player's giant flag and the
// console's input block with the per-player input records. Their owners
// provide the bodies; until then the stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Camera;
struct CameraModeParams;
struct dActor_c;

// The camera's state change (refused, 0, while the state is locked).
u32 cshim_Camera_SetState(Camera* camera, const void* state_record);
// The camera-state table (19 records of 16 bytes).
u32* camera_state_table();
// The .cammod records (33), the level's camera-point table and its length,
// the three static offset vectors (lead, placement eye, follow eye).
const CameraModeParams* camera_mode_params(u32 n);
const u8* camera_point_table(u32* count);
Vec3* camera_offset_vectors();
// Enters an area (signed area byte).
void SetCurrentArea(s8 area);
// The player's giant flag.
bool player_is_giant(const dActor_c* player);
// The console's input block: four touch halfwords, status, keys, the camera
// angle and 17 state bytes (31 bytes, kept 32).
u8* game_input_block();
