/*
 * Plays out the eye's death, one frame per StepDefeat call. Each call first turns the eye and
 * updates its two emitters, whatever the step, then runs the case that deathStep selects. The
 * steps run in rising order, each moving on when its own end condition is met. All progress is
 * kept in the eye's fields, so nothing carries over in this code between calls.
 */
#include "src/actors/enemy/oculon.h"

#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/coin.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"

namespace {

constexpr u16 kNoSpawnSlot = 0xFFFF;

s32 mul12(s32 a, s32 b) { return static_cast<s32>((static_cast<s64>(a) * b) >> 12); }

// The spin: its speed toward the target, the yaw turned by it, and one sound
// for every lap its sum passes (the sum keeps the remainder).
void spin(Oculon* eye) {
    s16 speed = eye->spinSpeed();
    ApproachLinearShort(&speed, eye->targetSpin, kOculonSpinStep);
    eye->setSpinSpeed(speed);
    eye->rotation[1] = static_cast<u16>(eye->rotation[1] + speed);
    s32 travel = eye->spinTravel + speed;
    // The loop leaves the remainder in the sum: 130000 plus a speed of 2000 is 132000, which plays
    // one sound and keeps 930.
    while (travel >= kOculonSpinLap) {
        travel -= kOculonSpinLap;
        Sound::PlayBank3(kOculonSpinSound, &eye->cameraPosition.x);
    }
    while (travel <= -kOculonSpinLap) {
        travel += kOculonSpinLap;
        Sound::PlayBank3(kOculonSpinSound, &eye->cameraPosition.x);
    }
    eye->spinTravel = travel;
}

// The dust and the sparks follow the eye while both exist.
void follow_emitters(Oculon* eye) {
    if (eye->dustEmitter == 0 || eye->sparkEmitter == 0) return;
    const Vec3& p = eye->position;
    // The returned handle replaces the old one for the next frame; a 0 from either call stops the
    // updates of both from then on.
    eye->dustEmitter = SpawnParticles(eye->dustEmitter, kOculonDustEffect, p.x, p.y, p.z, nullptr);
    eye->sparkEmitter = SpawnParticles(eye->sparkEmitter, kOculonSparkEffect, p.x, p.y, p.z, nullptr);
    for (const u32 handle : {eye->dustEmitter, eye->sparkEmitter})
        if (ParticleEmitter* e = dPa_c::GetEmitter(handle)) e->scale = kOculonEmitterScale;
}

void reward_and_leave(Oculon* eye) {
    const u16 no_rotation[3] = {0, 0, 0};
    if (eye->profileId == kProfileBigOculon) {
        SpawnStarForActor(eye, &eye->starSlot, eye->param & 15, &eye->position, kOculonStarKind);
        for (const u32 effect : kOculonStarEffects) dPa_c::Spawn(effect, eye->position.x, eye->position.y, eye->position.z);
    } else {
        const Vec3 above{eye->position.x, eye->position.y + kOculonCoinRise, eye->position.z};
        Actor::Spawn(kProfileBlueCoinActor, kOculonCoinParam, &above, no_rotation, eye->area, kNoSpawnSlot);
        SpawnSmokePuffAtActor(eye);
    }
    Sound::PlayBank3(kOculonGoneSound, &eye->cameraPosition.x);
    if (game_current_level() == kOculonReleaseLevel)
        dActor_c::DestroyForLevelPart(eye);
    else
        eye->MarkForDestruction();
}

}  // namespace

s32 Oculon::StepDefeat() {
    spin(this);
    follow_emitters(this);
    switch (deathStep) {
        case 0: {
            // The phase moves an eighth of a turn each frame, so the pitch swings through a full
            // cycle in 8 frames while its amplitude fades.
            rotation[0] = static_cast<u16>(mul12(wobbleAmplitude, sin_of(wobblePhase)));
            wobblePhase = static_cast<u16>(wobblePhase - kOculonWobbleStep);
            ApproachLinear(&wobbleAmplitude, 0, kOculonWobbleFade);
            if (deathCounter != 0) --deathCounter;
            // Tested after the decrement, so a counter of 1 and a counter of 0 both end the wobble
            // in this frame.
            if (deathCounter == 0) deathStep = 1;
            break;
        }
        case 1:
            model.anim.Advance();
            if (model.anim.IsAtEnd()) deathStep = 2;
            break;
        case 2: {
            const bool there = ApproachLinear(&size, kOculonLeastSize, kOculonShrinkStep);
            classVector = {size, size, size};
            // The size is already fixed point, so the product needs no shift: 4096 (1.0) gives
            // 348160, which is 85.0.
            body.radius = size * kOculonRadiusFactor;
            if (there) deathStep = 3;
            break;
        }
        case 3:
            reward_and_leave(this);
            // Step 4 has no case of its own, so a further call cannot give the reward twice.
            deathStep = 4;
            break;
        default: break;
    }
    return 1;
}
