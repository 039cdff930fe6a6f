// Stand-ins for what the castle's actors use of services not built yet: no
// text box, no no-damage flag, voice or pose, no carry animation or hand
// matrix, texture frame 0 and no picture for a painting.

#include "seams/weak.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_services.h"

WEAK void camera_default_target(Camera*) {}
WEAK void Player_PlayVoice(Player*, u32) {}
WEAK void Player_SetCutscenePose(Player*, u8) {}
WEAK bool Player_IsPlayingCarryAnim(const Player*) { return false; }
WEAK bool Player_HandMatrix(const Player*, Matrix4x3*) { return false; }
WEAK s32 Model_FirstTextureFrame(const Model*) { return 0; }
WEAK void Model_SetTextureFrame(Model*, s32) {}
WEAK bool painting_load_picture(u32, PaintingTexture*) { return false; }
