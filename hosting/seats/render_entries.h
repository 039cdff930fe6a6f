// The coin's render entry and the models' draw at the global camera position.
//
// The models' unit provides Model_RenderAtGlobalPos. The black brick block's
// render entry is the brick block's own (src/framework/brick_block, declared
// in hosting/seats/common_actor_entries.h).
#pragma once

#include "hosting/types.h"

struct Model;

// The coin: its entry runs Coin::Render (the coin's slot 9, which decides
// what to draw and answers 1).
struct Coin;
s32 Coin_Render(Coin* self);
// Multiplies the model's matrix by the global camera position and draws its
// shapes.
void Model_RenderAtGlobalPos(Model* model);
