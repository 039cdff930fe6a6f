// The preview pose of the backdrop child: where the playable character stands
// in the preview level and where the camera's eye is, found once per child
// from a table of spots (or the player's own spot), set on the ground and
// kept in sight of the eye; then held there every frame, facing the camera.
#pragma once

#include "hosting/types.h"

struct Player;

struct PreviewPose {
    s32 position[3];  // 12 fraction bits
    s32 eye[3];
    s16 yaw;          // the game's 16-bit angle from the position to the eye
};

// The table's spot for the level (whole units), false when it has none.
bool preview_pose_row(int level, s32 position[3], s32 eye[3]);
// The pose for the level from the player's current position (12 fraction
// bits), set on the ground of `mesh` and kept in sight of the eye (no mesh:
// neither).
PreviewPose preview_pose_compute(int level, const s32 player_position[3], void* mesh);
// Holds the player at the pose: before its frame (run_state 1) it is put into
// the standing state; after it (run_state 0) its models are placed. Returns
// the state change's or the placement's result; 0 when nothing was done.
s32 backdrop_hold_player_pose(Player* player, int run_state);
// The hold's every-frame step for a pose: the player's position, angles,
// speeds and timers set, then the state change (run_state 1) or the model
// placement (run_state 0).
s32 preview_pose_apply(Player* player, const PreviewPose& pose, int run_state);
// Tests: forget the pose placed in this process.
void preview_pose_reset_for_test();
