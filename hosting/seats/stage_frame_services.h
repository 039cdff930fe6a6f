// What the Stage's per-frame helpers (the area texture animations and the
// skybox) read of the Stage and the game. What the game's own code holds (the
// level number, the freeze bytes, a transformer's step, a model's translation
// and draw) is in src/stage/stage_frame_bodies.cpp; the binding is the models' own; what
// only the Stage and the camera hold comes from their stand-ins in
// seams/stage.cpp until they are built.
#pragma once

#include "hosting/seats/stage_current.h"
#include "hosting/types.h"

struct Model;

// The current Stage, or null: stage_current (hosting/seats/stage_current.h).
// What the helpers read of the Stage: its level model, its skybox model (null
// without one) and its per-area texture-transformer words.
struct StageFrameMembers {
    Model* level_model;
    Model* skybox;
    u32* transformers;
    u32 transformer_stride = 1;  // words from one area's transformer word to the next
};
StageFrameMembers stage_frame_members(void* stage);
// The current level's number and its area count (from the level's root record).
int stage_level_number();
u32 stage_level_areas();
// Whether any of the game's three freeze words (those that stop actor
// behaviour) is set.
bool game_freeze_active();
// Binds the level model's texture animations into the transformer words (one
// every `stride` words); returns how many areas got one.
int Model_BindTextureAnims(Model* model, u32* transformers, u32 areas, u32 stride = 1);
// A transformer's enable byte, and one step of its animation.
bool texture_transformer_enabled(u32 transformer);
void Animation_Advance(u32 transformer);
// The game camera's position (three 20.12 words), null without a camera.
const fx32* game_camera_position();
// A model's translation, and its draw (Model::Render).
void model_translation_set(Model* model, fx32 x, fx32 y, fx32 z);
void Model_Render(Model* model);
