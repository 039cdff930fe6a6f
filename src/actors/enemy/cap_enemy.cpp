#include "src/actors/enemy/cap_enemy.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {

bool versus() { return game_level_words().versus_mode == 1; }

SharedFilePtr* cap_file(u32 character) {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("enemy.cap_model_files");
    return t && character < t.count ? &t[character] : nullptr;
}

u8 character_of(const dActor_c* player) { return u8(player->param & 7); }

}  // namespace

u8 dCapEnemy_c::SetCap(u32 n) {
    copied = 0;
    if (n >= kNoCap) return cap = kNoCap;
    cap = u8(n % 3);
    if (n < 3) {
        alternate = 0;
    } else {
        alternate = 1;
        if (!iconFlag) iconFlag = 1;
    }
    bool loaded = false;
    if (SharedFilePtr* file = cap_file(cap)) {
        // Only the reference this load took is given back on a failure.
        const u8 before = file->ref_count;
        void* data = SharedFilePtr::LoadBMD(file);
        loaded = data && capModel.Model::DoSetFile(data, 1, -1);
        if (!loaded && file->ref_count > before) SharedFilePtr::Release(file);
    }
    if (!loaded) return cap = kNoCap;
    actorFlags &= ~1u;
    capIcon.Register(this, cap, iconFlag, alternate);
    if (IsCapOfPlayer()) cap |= kCapOfPlayer;
    return cap;
}

bool dCapEnemy_c::IsCapOfPlayer() {
    if (versus()) {
        for (int i = 0; i < game_player_count(); ++i) {
            const auto* p = static_cast<const dActor_c*>(game_player_actor(i));
            if (p && p->param == cap) return true;
        }
        return false;
    }
    const auto* p = reinterpret_cast<const dActor_c*>(ClosestPlayer());
    return !p || p->param == cap;
}

void dCapEnemy_c::UpdateCapIcon() {
    if (!(cap & kCapOfPlayer) || !((actorFlags & kActorBeyondFar) || versus())) return;
    cap &= 7;
    if (IsCapOfPlayer()) cap |= kCapOfPlayer;
}

s32 dCapEnemy_c::CheckCapIcon() {
    if ((cap & 7) >= kNoCap || versus()) return 1;
    const auto* p = reinterpret_cast<const dActor_c*>(ClosestPlayer());
    if (!p || character_of(p) != cap) return 1;
    if (!(extraFlags & 4)) capIcon.Unlink();
    return 0;
}

dActor_c* dCapEnemy_c::DropCap(const Vec3* offset) {
    if ((cap & 7) >= kNoCap) return nullptr;
    capIcon.Unlink();
    if (cap >= kNoCap) return this;
    Vec3 at = position;
    if (offset) Vec3::Add(&at, &at, offset);
    auto* dropped = static_cast<dActor_c*>(Actor::Spawn(kCapProfile, u32(cap) << 8 | 0x1012, &at, rotation, area, 0xFFFF));
    cap |= alternate ? kCapDroppedAlternate : kCapOfPlayer;
    return dropped;
}

s32 dCapEnemy_c::HandCapToHolder(const Vec3* offset) {
    const u8 character = cap & 7;
    dActor_c* dropped = DropCap(offset);
    if (!dropped || dropped == this) return 0;
    // The CAP is an enemy-base actor: it takes the holder over.
    auto* capActor = static_cast<dEnemyBase_c*>(dropped);
    dActor_c* h = holder;
    capActor->holder = h;
    if (h && h->profileId == kPlayerProfile) reinterpret_cast<Player*>(h)->mHeldObj = capActor;
    capActor->actorFlags |= kEnemyGrabbed;
    actorFlags &= ~kEnemyGrabbed;
    if (!alternate) capIcon.Register(this, character, 0, 0);
    holder = nullptr;
    return 1;
}

dActor_c* dCapEnemy_c::SpawnCopy() {
    capIcon.Unlink();
    if ((cap & 7) >= kNoCap) return nullptr;
    auto* copy = static_cast<dActor_c*>(Actor::Spawn(profileId, param, &position, rotation, area, 0xFFFF));
    if (!copy) return nullptr;
    auto* c = static_cast<dCapEnemy_c*>(copy);
    c->savedFlags = c->actorFlags;
    c->copied = 1;
    c->coinKind = 0;
    c->actorFlags &= ~(1u | kEnemyDeathMark);
    return copy;
}

s32 dCapEnemy_c::RestoreCopy() {
    if (!copied) return 2;
    if (!versus()) {
        const auto* p = reinterpret_cast<const dActor_c*>(ClosestPlayer());
        if (p && character_of(p) == (cap & 7)) return 0;
    }
    if (!(extraFlags & 2)) return 0;
    actorFlags = savedFlags;
    cap &= 7;
    copied = 0;
    return 1;
}

void dCapEnemy_c::PlaceCapModel(const Vec3* offset, const u16* angles) {
    const u8 extra = extraFlags;
    if ((extra & 4) || !(extra & 2)) {
        if ((cap & 0xF) < kNoCap) cap |= kCapOfPlayer;
    } else {
        cap &= 7;
    }
    if (cap >= kNoCap) return;
    Vec3 at = position;
    if (offset) Vec3::Add(&at, &at, offset);
    Matrix4x3 m;
    Mtx43::LoadTranslation(&m, at.x >> 3, at.y >> 3, at.z >> 3);
    if (angles) Mtx43::RotateZYX(&m, angles[0], angles[1], angles[2]);
    capModel.transform = m;
}

void dCapEnemy_c::RenderCap() {
    if (cap < kNoCap) Model::Render(&capModel, nullptr);
}

void dCapEnemy_c::ReleaseCapFile() {
    if ((cap & 7) >= kNoCap) return;
    if (SharedFilePtr* file = cap_file(cap & 7)) SharedFilePtr::Release(file);
}
