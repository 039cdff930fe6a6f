// The standing flames (daObjFire_c, actors 316 "RED_FLAME" and 317
// "BLUE_FLAME"): a flame that burns a player who touches it; swallowed, it
// goes out and lights again 30 frames later with a puff. The two ids differ
// only in the flame's emitter.
//
// Start: the factory (the hosting row's, 280 bytes, zero-filled) and
// InitResources. Stop: nothing held. State: the actor's own fields; the two
// emitters the flames of each colour share lie in a band of the console
// image. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileRedFlame = 316, kProfileBlueFlame = 317;
inline constexpr u32 kFlameFactorySize = 280;
inline constexpr u8 kFlameRelight = 30;

struct daObjFire_c : dActor_c {
    Vec3 home;
    u8 relight;  // frames until the flame burns again
    u8 pad2[3];
    dCcAc_c cylinder;

    s32 InitResources();
    s32 Behavior();
};
static_assert(sizeof(daObjFire_c) <= kFlameFactorySize);

// The effect of the flames' emitter of a colour (red, or blue for
// BLUE_FLAME), from the game data's table under flame.emitter_effects;
// kNoFlameEffect without it.
inline constexpr u32 kNoFlameEffect = 0xFFFFFFFFu;
u32 flame_emitter_effect(bool blue);
// Keeps the colour's shared emitter at the point this frame: moved (and so
// emitting) there, or started when it has gone. Its handle; 0 when the level
// has no particle manager, the effect is unbound or no emitter could start.
u32 flame_keep_emitter(bool blue, const Vec3& at);


// The flames: the actor's family bodies, the census over the unit's own
// destructor, the shared empty body in slot 19.
struct daObjFire_c_row : UnitRow {
    using cls = daObjFire_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileRedFlame, "RED_FLAME", true}, {kProfileBlueFlame, "BLUE_FLAME", false}};
    static constexpr u32 size = 280;
    using base = ActorRoot;
    using members = Members<&daObjFire_c::cylinder>;
    using own = OwnSlots<Own<slot::InitResources, &daObjFire_c::InitResources>,
                         Own<slot::Behavior, &daObjFire_c::Behavior>, Empty<slot::OnTurnIntoEgg>>;
};
