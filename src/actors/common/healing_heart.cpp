/*
 * Heals a player who touches the heart, by an amount that grows with the player's speed, and
 * speeds up its animation for a while afterwards. Each frame reads the hits gathered since the
 * cylinder was last registered, heals if the cooldown allows, then advances the model and
 * registers the cylinder again. The cooldown links the two effects: it spaces out the heals and
 * selects the animation speed.
 */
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
    // The rotation is loaded first because it sets up the matrix that the translation is then
    // written into, in world units divided by 8.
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

s32 HealingHeart::InitResources() {
    if (SharedFilePtr* f = healing_heart_model_file()) {
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            // Set only after a successful load, so CleanupResources releases just what was taken.
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    }
    if (SharedFilePtr* f = healing_heart_anim_file())
        if (SharedFilePtr::Load(f)) filesHeld |= 2;
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, kAttack);
    spinSpeed = kSlowSpin;
    update_matrix(this);
    return 1;
}

s32 HealingHeart::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* f = healing_heart_model_file()) SharedFilePtr::Release(f);
    if (filesHeld & 2)
        if (SharedFilePtr* f = healing_heart_anim_file()) SharedFilePtr::Release(f);
    filesHeld = 0;
    return 1;
}

s32 HealingHeart::Behavior() {
    if (cooldown) --cooldown;
    if (cylinder.hitFlags) {
        // A new touch cancels the remaining cooldown and can heal at once; a continued touch must
        // wait for it to run out. One frame without hits makes the next touch new.
        if (!touched) {
            touched = 1;
            cooldown = 0;
        }
        dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (!cooldown && who && who->profileId == kProfilePlayer) {
            auto* p = static_cast<Player*>(who);
            p->Heal(HealAmount(p->horzSpeed));
            Sound::PlayBank3(kHealSound, &cameraPosition.x);
            cooldown = kHeartCooldown;
        }
    } else {
        touched = 0;
    }
    ApproachValueSmooth(&spinSpeed, cooldown >= kFastWhileAbove ? kFastSpin : kSlowSpin, 1024, 8192, 128);
    model.anim.speed = spinSpeed;
    model.anim.Advance();
    update_matrix(this);
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 HealingHeart::Render() {
    if (model.data.file) model.ModelAnim::Render(nullptr);
    return 1;
}
