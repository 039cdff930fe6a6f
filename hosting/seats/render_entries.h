// The render methods of the classes whose rows name them, and the coin's
// render entry.
//
// The classes are not built yet: their units will provide the render methods
// (stand-ins in seams/render_methods.cpp until then); the models' unit
// provides Model_RenderAtGlobalPos.
//
// One of the classes has no name of their own in the game's symbols; it is
// named here for what it is: the clock course's moving cube. The black brick
// block's render entry is the brick block's own (src/framework/brick_block,
// declared in hosting/seats/common_actor_entries.h).
#pragma once

#include "hosting/types.h"

struct Model;
struct dBgActor_c;

#define RENDER_ENTRY(Class) \
    struct Class;           \
    s32 Class##_Render(Class* self);
RENDER_ENTRY(TuwitTheOwl)
RENDER_ENTRY(Crawlix)
RENDER_ENTRY(daGabuga_c)
RENDER_ENTRY(BabyPenguin)
RENDER_ENTRY(FizZotBuddy)
RENDER_ENTRY(BasementWater)
RENDER_ENTRY(TarrakTheQuick)
RENDER_ENTRY(daPropeller_Nomim_c)
RENDER_ENTRY(daObjGabugaShutter_c)
RENDER_ENTRY(Smorv)
RENDER_ENTRY(daZvq_c)
RENDER_ENTRY(daOts_c)
RENDER_ENTRY(daTrs_c)
RENDER_ENTRY(daGmch_c)
RENDER_ENTRY(Twirlet)
RENDER_ENTRY(ClkMovingCube)
#undef RENDER_ENTRY

// The coin: its entry runs Coin::Render (the coin's slot 9, which decides
// what to draw and answers 1).
struct Coin;
s32 Coin_Render(Coin* self);
// Multiplies the model's matrix by the global camera position and draws its
// shapes.
void Model_RenderAtGlobalPos(Model* model);
