#include "src/actors/common/healing_heart.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kRadius = 0x3C000, kHeight = 0x78000, kFastSpin = 0x8000, kSlowSpin = kOne;
constexpr u32 kCylinderFlags = 0x100002, kAttack = 0x8000;
constexpr u16 kProfilePlayer = 191;
constexpr u32 kHealSound = 97;
constexpr u8 kFastWhileAbove = 46;
constexpr s32 kUnit = 256;

// The heart's two shared file records (the game data's): its model and its
// texture animation; null without them.
SharedFilePtr* heart_file(u32 which) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("healing_heart.files");
    return files ? &files[which] : nullptr;
}
SharedFilePtr* healing_heart_model_file() { return heart_file(0); }
SharedFilePtr* healing_heart_anim_file() { return heart_file(1); }

void update_matrix(HealingHeart* h) {
    Mtx43::LoadRotationY(&h->model.transform, h->rotation[1]);
    h->model.transform.m[3][0] = h->position.x >> 3;
    h->model.transform.m[3][1] = h->position.y >> 3;
    h->model.transform.m[3][2] = h->position.z >> 3;
}

}  // namespace

s32 HealingHeart::HealAmount(fx32 speed) {
    if (speed < 8 * kOne) return kUnit;
    return ((speed / kOne - 8) / 4 + 1) * kUnit;
}

s32 HealingHeart::InitResources(HealingHeart* h) {
    if (SharedFilePtr* f = healing_heart_model_file()) {
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            h->filesHeld |= 1;
            h->model.Model::DoSetFile(data, 1, -1);
        }
    }
    if (SharedFilePtr* f = healing_heart_anim_file())
        if (SharedFilePtr::Load(f)) h->filesHeld |= 2;
    dCcAc_c::Init(&h->cylinder, h, kRadius, kHeight, kCylinderFlags, kAttack);
    h->spinSpeed = kSlowSpin;
    update_matrix(h);
    return 1;
}

s32 HealingHeart::CleanupResources(HealingHeart* h) {
    if (h->filesHeld & 1)
        if (SharedFilePtr* f = healing_heart_model_file()) SharedFilePtr::Release(f);
    if (h->filesHeld & 2)
        if (SharedFilePtr* f = healing_heart_anim_file()) SharedFilePtr::Release(f);
    h->filesHeld = 0;
    return 1;
}

s32 HealingHeart::Behavior(HealingHeart* h) {
    if (h->cooldown) --h->cooldown;
    if (h->cylinder.hitFlags) {
        if (!h->touched) {
            h->touched = 1;
            h->cooldown = 0;
        }
        dActor_c* who = dActor_c::FindWithUniqueId(h->cylinder.hitOwnerId);
        if (!h->cooldown && who && who->profileId == kProfilePlayer) {
            auto* p = static_cast<Player*>(who);
            p->Heal(HealAmount(p->horzSpeed));
            Sound::PlayBank3(kHealSound, &h->cameraPosition.x);
            h->cooldown = kHeartCooldown;
        }
    } else {
        h->touched = 0;
    }
    ApproachValueSmooth(&h->spinSpeed, h->cooldown >= kFastWhileAbove ? kFastSpin : kSlowSpin, 1024, 8192, 128);
    h->model.anim.speed = h->spinSpeed;
    h->model.anim.Advance();
    update_matrix(h);
    dCc_c::ClearHits(&h->cylinder);
    dCc_c::Register(&h->cylinder);
    return 1;
}

s32 HealingHeart::Render(HealingHeart* h) {
    if (h->model.data.file) h->model.ModelAnim::Render(nullptr);
    return 1;
}
