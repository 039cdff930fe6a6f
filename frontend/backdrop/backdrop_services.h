// What the backdrop child reads of the game and calls of the camera and the
// collision, by the names their owners give them. Those not built yet stand
// in as seams (seams/backdrop.cpp): no camera samples.
#pragma once

#include "hosting/types.h"

// ---- The game's state ----

void* cutscene_script_running();
s8 game_current_level();
void* game_player_actor(int slot);
void* game_current_camera();
void* stage_collision_mesh(void* stage);
// The game's 16-bit sublevel value.
u16 game_sublevel();

// ---- The camera ----

// The staff roll's camera samples the camera hook counted, and the position
// it last recorded (12 fraction bits).
u32 hostcam_cutscene_samples(s32 position[3]);
// Places the camera at the eye looking at the target (12 fraction bits),
// updating its angles (host/frame/world/host_camera.h).
void camera_look_at(void* camera, const s32 eye[3], const s32 target[3]);

// ---- The collision ----

bool kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height);
bool kcl_query_line(void* mesh, const s32 from[3], const s32 to[3], s32 hit[3]);

// ---- The preview pose (preview_pose.cpp) ----

// The pose's position and eye (12 fraction bits) once the child placed it.
bool backdrop_preview_pose(s32 position[3], s32 eye[3]);
