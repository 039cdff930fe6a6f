#include "src/actors/enemy/course_actor_helpers.h"

#include "hal/sdat/sound_game_services.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/models/model.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"

namespace {

constexpr u16 kQuarterTurn = 0x4000;
constexpr s32 kFootSideLarge = 15, kFootSideSmall = 10;
constexpr fx32 kFootUpLarge = 0xF000, kFootUpSmall = 0xA000;
constexpr s32 kDustScaleLarge = 0x800, kDustScaleSmall = 0x500;

s32 round_mul12(s32 value, s32 factor) { return s32((s64(value) * factor + 0x800) >> 12); }

}  // namespace

bool dActor_c::IsClosestPlayerWithin(s32 n) { return IsClosestPlayerNear(n); }

u16 dActor_c::YawToFarthestPlayer() {
    ClosestPlayer();
    const auto* far = reinterpret_cast<const dActor_c*>(closest_player_cache().farthest.get());
    const Vec3 to = far ? far->position : position;
    return u16(Vec3_HorzAngle(&position, &to));
}

void StepFootstepDust(dActor_c* actor, const FootstepWalker& walker, s32 a, s32 b, s32 c, s32 d) {
    const s32 f = walker.anim->frame >> 12;
    if (!((f >= a && f <= b) || (f >= c && f <= d))) {
        *walker.stepDone = 0;
        return;
    }
    if (*walker.stepDone) return;
    *walker.stepDone = 1;
    Sound::PlayBank3(kFootstepSound, &actor->cameraPosition.x);
    if (walker.inWater == 1) return;
    const bool large = actor->profileId == kProfileTarrakWalker;
    const s32 r = large ? kFootSideLarge : kFootSideSmall;
    const u16 side = u16(actor->rotation[1] + kQuarterTurn);
    fx32 dx = r * sin_of(side), dz = r * cos_of(side);
    if (f <= b) {
        dx = -dx;
        dz = -dz;
    }
    const fx32 up = large ? kFootUpLarge : kFootUpSmall;
    ParticleEmitter* dust = dPa_c::Spawn(kFootstepDustEffect, actor->position.x + dx, actor->position.y + up,
                                         actor->position.z + dz);
    if (dust) dust->scale = round_mul12(dust->scale, large ? kDustScaleLarge : kDustScaleSmall);
}
