// The camera-indicator flag, a byte of the stage's screen state: the camera
// operator sets it at its briefing and clears it when it leaves, and the
// stage shows the camera-mode indicator while it is set. A byte of the
// console image, so a savestate carries it. Game thread only.
#pragma once

#include "hosting/types.h"

u8& stage_camera_indicator();
