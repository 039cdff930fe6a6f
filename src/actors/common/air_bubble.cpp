// The air bubble: its wobble, the refill of a player who touches it, and its
// pop at a water surface, at the player or when its time is up.
#include "hal/sdat/sound_game_services.h"
#include "hosting/seats/course_cast_entries.h"
#include "src/actors/common/small_objects.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kSize = 0x96000, kWobble = 0x6000, kWobbleStep = 818, kProbeAbove = 0x1F4000;
constexpr u32 kCylinderFlags = 0x100002, kPopSound = 11, kPopEffect = 2, kTrailEffect = 1;
constexpr u16 kLife = 300, kPlayer = 191, kPhaseStep = 1024;
constexpr s32 kRefill = 768;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

}  // namespace

s32 daObjAbuku_c::InitResources() {
    dCcAc_c::Init(&cylinder, this, kSize, kSize, kCylinderFlags, 0);
    lifeTimer = kLife;
    return 1;
}

void daObjAbuku_c::Pop() {
    Sound::PlayBank3(kPopSound, &cameraPosition.x);
    dPa_c::Spawn(kPopEffect, position.x, position.y, position.z);
    MarkForDestruction();
}

s32 daObjAbuku_c::Behavior() {
    // 1024 of the 65536 in a circle makes one wobble 64 frames long, and the u16 wraps without a
    // jump.
    phase = u16(phase + kPhaseStep);
    horzSpeed = mul(amplitude, cos_of(phase));
    // Grows by 818 a frame up to 6.0, which from 0 takes 31 frames. The speed above still uses the
    // value before this step.
    ApproachLinear(&amplitude, kWobble, kWobbleStep);
    Move(nullptr);
    // A touch by anything but the player is ignored, and the bubble carries on below.
    if (cylinder.hitFlags) {
        dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (who && who->profileId == kPlayer) {
            static_cast<Player*>(who)->Heal(kRefill);
            Pop();
            return 1;
        }
    }
    if (lifeTimer) {
        --lifeTimer;
        dBgCh_Gnd ground;
        Vec3 from = position;
        // Probing from 500.0 higher lets a water surface above the bubble count, not just one
        // under it.
        from.y += kProbeAbove;
        dBgCh_Gnd::SetPos(&ground, &from, this);
        ground.SetFlag2();  // water surfaces count for this probe
        if (dBgCh_Gnd::Check(&ground) && ground.info.clps.GetFlag20()) {
            Pop();
            return 1;
        }
    }
    // Tested after the countdown, so on the 300th frame the bubble still probes for water before
    // its time runs out here.
    if (lifeTimer == 0) {
        Pop();
        return 1;
    }
    emitter = dPa_c::SpawnOrMove(emitter, kTrailEffect, position.x, position.y, position.z, nullptr,
                                    nullptr);
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

