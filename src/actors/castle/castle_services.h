// What the castle's actors use of services not built yet: the camera's script
// vectors and its mode choice after a door, the players' one-frame no-damage
// flag, voice, poses and carry animations, a model's texture frame, the
// level's per-level patch and the painting's picture loading. Their owners'
// headers take the place of these declarations as they land; the stand-ins
// are in seams/castle_actors.cpp (the camera keeps its own view, the players
// do nothing of it, no patch, no picture).
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Camera;
struct Player;
struct Model;
struct dActor_c;

// ---- The camera, the music and the players ----

// The camera's choice of a mode record for the ground under a player (the
// chosen record's number).
u32 camera_choose_ground_mode(Camera* camera, Player* player);
// The camera's default target behaviour (src/camera/camera_targets.cpp).
void camera_default_target(Camera* camera);
// Whether the music is idle: the duck timer at 0, the music volume at its
// full 127 and the third sound-state word 0.
namespace Sound {
bool IsMusicIdle();
}  // namespace Sound
// The player's waiting state (state 15 with body animation 9).
void Player_EnterWaitState(Player* player);
// The player's reaction routine, and whether it is back in its idle state
// after a talk.
void Player_React(Player* player);
bool Player_IsInTalkEndIdle(const Player* player);
// The player's pick-up of an actor that offers itself (Player::TryPickUp).
s32 Player_TryBeginTalk(Player* player, dActor_c* actor);
// Whether the player plays either of its two carry animations.
bool Player_IsPlayingCarryAnim(const Player* player);
// A model's first texture frame, and a texture frame written into every node.
s32 Model_FirstTextureFrame(const Model* model);
void Model_SetTextureFrame(Model* model, s32 frame);

// ---- The basement ----

// The level's per-level patch routine (the drained basement's map words), the
// minimap's (src/hud/minimap.h).
namespace Minimap {
void PatchLevelMap();
}  // namespace Minimap

// ---- The course painting's pictures ----

// A picture's texture record filled on first use (false when the picture
// cannot be loaded: the painting draws untextured).
struct PaintingTexture;
bool painting_load_picture(u32 picture, PaintingTexture* record);
