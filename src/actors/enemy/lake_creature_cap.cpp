// The lake creature's cap (daPuwakCap_c): the cap of character 2 that follows
// its wearer's head, and hands itself back to a player who touches it.
#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/lake_creature.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"

namespace {

// Keeps the cap on its wearer's head and turns a player's touch into a separately spawned cap
// actor. Each frame the cap copies the wearer's head point and rotation, then stops there unless
// its icon's shown flag is set; the same flag gates drawing. While shown, it reads the hits on its
// cylinder, clears them and registers the cylinder again. InitResources nulls the wearer, so the
// link has to be set after it, and without a wearer the frame does nothing.
constexpr fx32 kCylinderSize = 0x96000;
constexpr u32 kCylinderFlags = 0x100002, kCylinderAttack = 0x8000;
constexpr u32 kTouchFlag = 0x400000;
constexpr u32 kTakenOver = 0x20000;
constexpr u8 kCapCharacter = 2, kIconShownKind = 2, kIconHiddenKind = 0;
constexpr u16 kCapActor = 269, kPlayer = 191;
constexpr u32 kCapParam = 4624;
constexpr fx32 kHandAbove = 0x50000;
constexpr fx32 kScale = 0x2C00;
constexpr u16 kCooldown = 30;
constexpr u8 kClimbKind = 5;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

SharedFilePtr* model_file() {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("enemy.cap_model_files");
    return t.count > kCapCharacter ? &t[kCapCharacter] : nullptr;
}

void rebuild_icon(daPuwakCap_c* c, u8 kind) {
    c->icon.Destroy();
    c->icon.Construct();
    c->icon.Register(c, kCapCharacter, kind, 0);
}

dActor_c* spawn_cap(daPuwakCap_c* c, const Vec3* at) {
    fBase_c* made = Actor::Spawn(kCapActor, kCapParam, at, c->rotation, c->area, 0xFFFF);
    return made ? static_cast<dActor_c*>(made) : nullptr;
}

}  // namespace

s32 daPuwakCap_c::InitResources() {
    if (SharedFilePtr* f = model_file()) {
        void* data = SharedFilePtr::LoadBMD(f);
        // A model that cannot be set up gives its file back at once. Set-up still succeeds, and
        // modelHeld stays clear so that Render draws nothing.
        if (data && model.Model::DoSetFile(data, 1, -1)) modelHeld = 1;
        else if (data) SharedFilePtr::Release(f);
    }
    icon.Register(this, kCapCharacter, kIconShownKind, 0);
    dCcAc_c::Init(&cylinder, this, kCylinderSize, kCylinderSize, kCylinderFlags, kCylinderAttack);
    wearer = nullptr;
    return 1;
}

bool daPuwakCap_c::HandOver() {
    if (!(cylinder.hitFlags & kTouchFlag) || !cylinder.hitOwnerId) return false;
    dActor_c* a = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!a || a->profileId != kPlayer) return false;
    auto* p = static_cast<Player*>(a);
    if (p->mAirborne || p->IsSpecialStateKind(kClimbKind)) return false;
    const u16 yaw = p->rotation[1];
    // The new cap appears where the player will be after one more frame at its present speed, 80.0
    // above its position. At yaw 0 the sine is 0 and the cosine 1.0, so the whole speed goes into
    // z.
    const Vec3 at{p->position.x + mul(sin_of(yaw), p->horzSpeed), p->position.y + kHandAbove,
                  p->position.z + mul(cos_of(yaw), p->horzSpeed)};
    // Spawning comes before any change: if it fails, this cap stays as it is and a later touch can
    // try again.
    if (!spawn_cap(this, &at)) return false;
    rebuild_icon(this, kIconHiddenKind);
    if (Plesko* w = wearer.get()) w->capCooldown = kCooldown;
    return true;
}

s32 daPuwakCap_c::Behavior() {
    Plesko* w = wearer.get();
    if (!w) return 1;
    if (actorFlags & kTakenOver) {
        // The flag moves to the spawned cap and is cleared here, so this branch does not spawn
        // another one next frame.
        if (dActor_c* taken = spawn_cap(this, &position)) taken->actorFlags |= kTakenOver;
        actorFlags &= ~kTakenOver;
        rebuild_icon(this, kIconHiddenKind);
        return 1;
    }
    position = w->headPoint;
    for (int k = 0; k < 3; ++k) rotation[k] = w->rotation[k];
    if (!(icon.view.flags & kCapIconShown)) return 1;
    Matrix4x3& m = model.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateX(&m, rotation[0]);
    const bool handed = HandOver();
    dCc_c::ClearHits(&cylinder);
    // After a hand-over the cylinder stays out of this frame's collision, so the same touch cannot
    // hand out a second cap.
    if (!handed) dCc_c::Register(&cylinder);
    return 1;
}

s32 daPuwakCap_c::Render() {
    if (!modelHeld || !(icon.view.flags & kCapIconShown)) return 1;
    const fx32 scale[3] = {kScale, kScale, kScale};
    Model::Render(&model, scale);
    return 1;
}
