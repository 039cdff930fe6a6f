// The healing heart (HealingHeart, actor 297 "HEALING_HEART"): the spinning
// heart that gives health to a player passing through it, faster players
// more, once every 90 frames while they stay; it spins faster while it gives.
//
// Start: the factory (its hosting row's, 372 bytes) and InitResources. Stop:
// CleanupResources gives back the model and its texture animation. State:
// the actor's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfileHealingHeart = 297;
inline constexpr u8 kHeartCooldown = 90;

struct HealingHeart : dActor_c {
    ModelAnim model;
    dCcAc_c cylinder;
    fx32 spinSpeed;
    u8 touched;
    u8 cooldown;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the animation

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The health a player at this horizontal speed gets: one unit (256)
    // below 8.0, then one more for every 4.0 above it.
    static s32 HealAmount(fx32 speed);
};

// A level-common host table: the heart's main slots, the probe then its
// Render; the census over its complete destructor.
struct HealingHeart_row : UnitRow {
    using cls = HealingHeart;
    static constexpr UnitId ids[] = {{kProfileHealingHeart, "HEALING_HEART", true}};
    static constexpr u32 size = 372;
    using base = ActorRoot;
    using members = Members<&HealingHeart::model, &HealingHeart::cylinder>;
    static constexpr TableHome home = TableHome::LevelCommon;
    static constexpr char probe_name[] = "HEALING_HEART";
    static constexpr auto probe_model = &HealingHeart::model;
    using own = OwnSlots<MainSlots<HealingHeart>, ProbedRender<&HealingHeart::Render>>;
};
