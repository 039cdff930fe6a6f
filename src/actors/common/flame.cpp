#include "src/actors/common/flame.h"

#include "src/actors/common/block_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kSize = 0x41000, kEmitterAbove = 0x32000, kSwallowedBelow = 0x1B000;
constexpr u32 kCylinderFlags = 0x200002, kAttack = 0x8000, kProtected = 0x8000;
constexpr u32 kSwallowing = 0x20000, kClearedFlags = 0xC0000;
constexpr u16 kProfilePlayer = 191;
constexpr u32 kSwallowedEffect = 159;

Vec3 above_home(const daObjFire_c* f, fx32 dy) { return {f->home.x, f->home.y + dy, f->home.z}; }

}  // namespace

s32 daObjFire_c::InitResources(daObjFire_c* f) {
    dCcAc_c::Init(&f->cylinder, f, kSize, kSize, kCylinderFlags, kAttack);
    f->home = f->position;
    return 1;
}

s32 daObjFire_c::Behavior(daObjFire_c* f) {
    if (f->relight) {
        // Out: the last frame but one brings the paired puff above home.
        if (--f->relight == 1) {
            const Vec3 at = above_home(f, kEmitterAbove);
            SpawnDustBurst(&at);
        }
        dCc_c::ClearHits(&f->cylinder);
        return 1;
    }
    f->actorFlags &= ~kClearedFlags;
    f->position = f->home;
    const Vec3 flame = above_home(f, kEmitterAbove);
    flame_keep_emitter(f->profileId == kProfileBlueFlame, &flame);
    if (f->actorFlags & kSwallowing) {
        f->relight = kFlameRelight;
        const Vec3 at = above_home(f, -kSwallowedBelow);
        dPa_c::Spawn(kSwallowedEffect, at.x, at.y, at.z);
    }
    if (f->cylinder.hitFlags && !(f->cylinder.hitFlags & kProtected)) {
        dActor_c* who = dActor_c::FindWithUniqueId(f->cylinder.hitOwnerId);
        if (who && who->profileId == kProfilePlayer) Player::StartBurning(static_cast<Player*>(who));
    }
    dCc_c::ClearHits(&f->cylinder);
    dCc_c::Register(&f->cylinder);
    return 1;
}

