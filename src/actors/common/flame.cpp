#include "src/actors/common/flame.h"

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/shared_routines.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

// The two emitters every flame of a colour shares: their handles and their
// callbacks (the simple family: the emitter emits where it is moved, so one
// emitter shows every flame of its colour that keeps it this frame). They
// travel with the game's state.
struct FlameEmitters {
    u32 handle[2];
    dPa_c::simpleCallback_c callback[2];
};
VX_IMAGE_BAND_OBJECT(FlameEmitters, vornax_band_flame_emitters, 32);

constexpr fx32 kSize = 0x41000, kEmitterAbove = 0x32000, kSwallowedBelow = 0x1B000;
constexpr u32 kCylinderFlags = 0x200002, kAttack = 0x8000, kProtected = 0x8000;
constexpr u32 kSwallowing = 0x20000, kClearedFlags = 0xC0000;
constexpr u16 kProfilePlayer = 191;
constexpr u32 kSwallowedEffect = 159;

Vec3 above_home(const daObjFire_c* f, fx32 dy) { return {f->home.x, f->home.y + dy, f->home.z}; }

}  // namespace

s32 daObjFire_c::InitResources() {
    dCcAc_c::Init(&cylinder, this, kSize, kSize, kCylinderFlags, kAttack);
    home = position;
    return 1;
}

s32 daObjFire_c::Behavior() {
    if (relight) {
        // Out: the last frame but one brings the paired puff above home.
        if (--relight == 1) {
            const Vec3 at = above_home(this, kEmitterAbove);
            SpawnDustBurst(&at);
        }
        dCc_c::ClearHits(&cylinder);
        return 1;
    }
    actorFlags &= ~kClearedFlags;
    position = home;
    const Vec3 flame = above_home(this, kEmitterAbove);
    flame_keep_emitter(profileId == kProfileBlueFlame, flame);
    if (actorFlags & kSwallowing) {
        relight = kFlameRelight;
        const Vec3 at = above_home(this, -kSwallowedBelow);
        dPa_c::Spawn(kSwallowedEffect, at.x, at.y, at.z);
    }
    if (cylinder.hitFlags && !(cylinder.hitFlags & kProtected)) {
        dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (who && who->profileId == kProfilePlayer) static_cast<Player*>(who)->StartBurning();
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}


u32 flame_emitter_effect(bool blue) {
    const DataTable<const u16> effects = data_table<const u16>("flame.emitter_effects");
    const u32 colour = blue ? 1 : 0;
    return colour < effects.count ? effects[colour] : kNoFlameEffect;
}

u32 flame_keep_emitter(bool blue, const Vec3& at) {
    const u32 effect = flame_emitter_effect(blue);
    dPa_c::level_c* m = dPa_c::manager();
    if (effect == kNoFlameEffect || !m) return 0;
    FlameEmitters& e = vornax_band_flame_emitters;
    const u32 colour = blue ? 1 : 0;
    // A handle of an earlier level may name another owner's emitter now: only
    // a live entry of the flame's own effect is moved.
    const dPa_c::KeptEmitter* live = dPa_c::EmitterKeeper::Find(m->keeper, e.handle[colour]);
    if (!live || live->effect != effect) {
        e.handle[colour] = 0;
        e.callback[colour] = {};
        e.callback[colour].table = dPa_c::simple_table();
    }
    e.handle[colour] = dPa_c::SpawnOrMove(e.handle[colour], effect, at.x, at.y, at.z, nullptr, &e.callback[colour]);
    return e.handle[colour];
}
