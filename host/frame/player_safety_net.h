// The frame loop's player safety net (after the player lines of a pass).
#pragma once

#include "host/frame/frame_pass.h"

// With `fake_snap` and a collision mesh: the ground below the point 100 units
// above the player, reaching 5,220 units down, takes a player that is not rising
// and at most 32 units above it; a horizontal move since the previous pass that
// hits the mesh 120 units above the feet stops the player 120 units short of the
// hit. Then the position is kept for the next pass, and a player whose height
// (before the snap) is below -19,200 units goes back to the spawn position with
// its speeds 0.
void player_safety_net(FramePass& pass, bool fake_snap);
