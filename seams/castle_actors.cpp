// Stand-ins for what the castle's actors use of services not built yet: no
// default camera target, texture frame 0 and no picture for a painting.

#include "seams/weak.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_services.h"

WEAK s32 Model_FirstTextureFrame(const Model*) { return 0; }
WEAK void Model_SetTextureFrame(Model*, s32) {}
WEAK bool painting_load_picture(u32, PaintingTexture*) { return false; }
