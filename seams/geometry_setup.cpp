// Stand-ins for the game's 3D set-up helpers until they are built: the global
// clipper has no planes, so every sphere lies inside at distance 0; the
// geometry reset and default state do nothing.

#include "hosting/seats/stage_camera_services.h"
#include "seams/weak.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene_services.h"

WEAK s32 Clipper_TestSphere(const Vec3*, fx32, u8*) { return 0; }

// The geometry engine's reset and default state change nothing.
WEAK void G3::InitDefaultState() {}
