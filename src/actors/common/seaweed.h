// Animated seaweed (daObjWakame_c, actor 296 "SEAWEED"): a model that plays
// one looping animation where the level placed it.
//
// Start: the factory (the hosting row's, 312 bytes) and InitResources. Stop:
// CleanupResources gives back the two files it took. State: the actor's own
// fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;

inline constexpr u16 kProfileSeaweed = 296;
inline constexpr u32 kSeaweedFactorySize = 312;

struct daObjWakame_c : dActor_c {
    ModelAnim model;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the animation

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjWakame_c) == kSeaweedFactorySize);

// The draw probe's model.
Model* model_member(daObjWakame_c* self);

inline constexpr char kSeaweedTrapWord[] = "Seaweed";
// The seaweed: the compiler-built table in its objects, traps named "Seaweed".
struct daObjWakame_c_row : CompiledHubRow<kSeaweedTrapWord> {
    using cls = daObjWakame_c;
    static constexpr UnitId ids[] = {{kProfileSeaweed, "SEAWEED", true}};
    static constexpr u32 size = kSeaweedFactorySize;
    using members = Members<&daObjWakame_c::model>;
    static constexpr char probe_name[] = "SEAWEED";
    using own = OwnSlots<MainSlots<daObjWakame_c>, ProbedRender<&daObjWakame_c::Render>>;
};
