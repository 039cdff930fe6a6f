// The camera helpers of the framework: the view's set-up for a level start,
// the placement of target and eye behind the followed actor (with and without
// collision), the zoom scalings by the view angle's reciprocals, the view
// angles, the state switches that player events request, the flag and offset
// setters, and the publication of the view yaw into the input block with its
// fan-out into the four per-player input records. They are members of the
// Camera (camera.h); the free ones are here.
//
// Start and stop: none; they work on the camera record and the game data.
// State: the camera's fields, the input block and the per-player records.
// Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/camera/camera.h"

namespace Input {
void FanOut();
}  // namespace Input
namespace PolyInfo {
u8 AreaBits(const void* holder);
}  // namespace PolyInfo
// Camera-point record k of the level (14 bytes), or null past the level's table.
const u8* GetCameraPoint(u32 k);
