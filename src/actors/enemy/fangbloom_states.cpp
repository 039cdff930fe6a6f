/*
 * Steps a plant's scale up to full size or down to nothing, one call a frame. The scale lives in
 * classVector between calls, and stateFrames at 0 marks the frame that sets its starting value.
 * Neither step counts frames itself: the scale reaching its limit changes the state.
 */
#include "src/actors/enemy/fangbloom.h"

#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/coin.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"

namespace {

constexpr fx32 kFullScale = 0x1000;
constexpr u16 kNoSpawnSlot = 0xFFFF;

void set_scale(Fangbloom* plant, fx32 s) { plant->classVector = {s, s, s}; }

}  // namespace

s32 Fangbloom::StateRegrow() {
    if (stateFrames == 0) set_scale(this, kFangbloomRegrowFrom);
    // The step is added on the first frame too, so 1310 becomes 1392 at once and 1310 + 34 * 82 =
    // 4098 ends the regrowth on the 34th frame.
    const fx32 s = classVector.x + kFangbloomRegrowStep;
    if (s > kFullScale - 1) {
        set_scale(this, kFullScale);
        state = kFangbloomRest;
    } else {
        set_scale(this, s);
    }
    return 1;
}

s32 Fangbloom::StatePop() {
    if (stateFrames == 0) {
        Sound::PlayBank3(kFangbloomPopSound, &cameraPosition.x);
        set_scale(this, kFullScale);
    }
    const Vec3& p = position;
    for (int i = 0; i < 2; ++i)
        popEmitters[i] =
            SpawnParticles(popEmitters[i], kFangbloomPopEffects[i], p.x, p.y + kFangbloomPopRise, p.z, nullptr);
    // 4096 - 25 * 163 leaves 21, so the 26th frame ends the pop.
    const fx32 s = classVector.x - kFangbloomShrinkStep;
    if (s > 0) {
        set_scale(this, s);
        return 1;
    }
    set_scale(this, 0);
    if (carriesBlueCoin) {
        const Vec3 above{p.x, p.y + kFangbloomCoinRise, p.z};
        const u16 no_rotation[3] = {0, 0, 0};
        Actor::Spawn(kProfileBlueCoinActor, 0, &above, no_rotation, area, kNoSpawnSlot);
        carriesBlueCoin = 0;
    }
    state = kFangbloomGone;
    return 1;
}
