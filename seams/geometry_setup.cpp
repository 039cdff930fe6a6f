// Stand-ins for the game's 3D set-up helpers until they are built: the global
// clipper has no planes, so every sphere lies inside at distance 0.

#include "seams/weak.h"
#include "src/framework/actor_services.h"

WEAK s32 Clipper_TestSphere(const Vec3*, fx32, u8*) { return 0; }
