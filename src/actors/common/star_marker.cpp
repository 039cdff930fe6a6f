#include "src/actors/common/star_marker.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr fx32 kOne = 4096;
const Vec3 kCylinderOffset{0, -0x50000, 0};
constexpr fx32 kCylinderRadius = 0x50000, kCylinderHeight = 0xA0000;
constexpr u32 kCylinderFlags = 0x100002, kCylinderAttack = 0x8000;
constexpr u32 kFlightTargetFlags = 0x100004, kStartStateFlags = 1;
constexpr fx32 kProbeAbove = 0x1E000;
constexpr u32 kSpawnedStarParam = 0x60;
constexpr u16 kSpinStep = 1024;
constexpr fx32 kShadowWide = 0xC8000, kShadowPlain = 0xA0000, kShadowDepthExtra = 0x28000;
constexpr u32 kTouchBits = 0x408000;
constexpr u32 kCollectSound = 83;
constexpr u32 kCollectEffects[] = {300, 301, 302};
constexpr u16 kNoSlot = 0xFFFF;
constexpr u8 kHeldPlain = 0x1, kHeldStar = 0x2, kHeldCompanion = 0x4;

void cylinder_on(StarMarker* m, bool on) {
    if (on) m->cylinder.kind &= ~u32(1);
    else m->cylinder.kind |= 1;
}

bool set_model(StarMarker* m, SharedFilePtr* file, s32 flags, u8 bit) {
    if (!file) return false;
    void* data = SharedFilePtr::LoadBMD(file);
    if (data && m->model.Model::DoSetFile(data, flags, -1)) {
        m->filesHeld |= bit;
        return true;
    }
    if (data) SharedFilePtr::Release(file);
    return false;
}

// The marker's file records (the game data's table): the plain marker's
// model, the other forms' model and its companion file.
struct StarMarkerFiles {
    SharedFilePtr plainModel;
    SharedFilePtr starModel;
    SharedFilePtr companion;
};
StarMarkerFiles* star_marker_files() { return data_binding<StarMarkerFiles>("star_marker.files"); }

bool bind_files(StarMarker* m) {
    StarMarkerFiles* files = star_marker_files();
    if (!files) return false;
    if (m->mode == kMarkerPlain) return set_model(m, &files->plainModel, 24, kHeldPlain);
    if (SharedFilePtr::Load(&files->companion)) m->filesHeld |= kHeldCompanion;
    return set_model(m, &files->starModel, 25, kHeldStar);
}

}  // namespace

s32 StarMarker::InitResources(StarMarker* m) {
    m->flags = 0;
    dCcAcPos_c::InitWithOwner(&m->cylinder, m, &kCylinderOffset, kCylinderRadius, kCylinderHeight, kCylinderFlags,
                              kCylinderAttack);
    dBgCh_Gnd ground;
    ground.flags |= kBgChHitFlag20;
    Vec3 from = m->position;
    from.y += kProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, m);
    m->groundY = dBgCh_Gnd::Check(&ground) ? ground.height : 0;

    m->mode = kMarkerPlain;
    m->starNumber = u8(m->param & 0xF);
    const u32 kind = (m->param >> 4) & 0xF;
    if (kind == 6) {
        fBase_c* made = Actor::Spawn(kProfileStar, m->starNumber | kSpawnedStarParam, &m->position, m->rotation,
                                     m->area, kNoSlot);
        if (made) static_cast<PowerStar*>(static_cast<dActor_c*>(made))->starFlags |= kStarFromMarker;
        bind_files(m);
        return 0;
    }
    if (kind == 4) {
        m->mode = kMarkerFlightTarget;
        m->flags |= kMarkerShown;
        dCcAcPos_c::InitWithOwner(&m->cylinder, m, &kCylinderOffset, kCylinderRadius, kCylinderHeight,
                                  kFlightTargetFlags, 0);
        m->delayTimer = 0;
    } else if (kind == 5) {
        m->mode = kMarkerModeStartState;
        dCcAcPos_c::InitWithOwner(&m->cylinder, m, &kCylinderOffset, kCylinderRadius, kCylinderHeight,
                                  kStartStateFlags, 0);
    } else if (kind & 1) {
        m->mode = kMarkerVersus;
        if (kind & 2) m->flags |= kMarkerRelease;
        m->flags |= kMarkerOrderCheck;
    } else if (!(kind & 2)) {
        m->flags |= kMarkerShown;
    }

    if (!bind_files(m)) return 0;
    m->shadow.InitCylinder();
    if (!(m->flags & kMarkerShown)) cylinder_on(m, false);
    m->home = m->position;
    m->linkedStar = 0;
    m->linkedStarSlot = -1;
    m->collector = nullptr;

    const bool collected_here = GetCourseOfLevel(game_current_level()) == 29 && SaveData::IsStarCollectedHere(m->starNumber);
    if ((game_level_words().versus_mode == 0 && collected_here) || m->IsSpawnSlotDead()) {
        m->MarkForDestruction();
        return 0;
    }
    return 1;
}

s32 StarMarker::CleanupResources(StarMarker* m) {
    StarMarkerFiles* files = star_marker_files();
    if (!files) return 1;
    if (m->filesHeld & kHeldPlain) SharedFilePtr::Release(&files->plainModel);
    if (m->filesHeld & kHeldStar) SharedFilePtr::Release(&files->starModel);
    if (m->filesHeld & kHeldCompanion) SharedFilePtr::Release(&files->companion);
    m->filesHeld = 0;
    return 1;
}

s32 StarMarker::Behavior(StarMarker* m) {
    if (m->flags & kMarkerOrderCheck) {
        if (m->starNumber == vs_star_order_current()) {
            m->delayTimer = 0;
            if (!(m->flags & kMarkerRelease)) {
                cylinder_on(m, true);
                m->flags |= kMarkerShown;
            }
        } else {
            m->delayTimer = kMarkerVsDelay;
        }
        m->flags &= u8(~kMarkerOrderCheck);
    }
    Matrix4x3& matrix = m->model.transform;
    if (m->mode != kMarkerPlain) {
        if (m->delayTimer != 0 && !(m->flags & kMarkerShown) && m->starNumber == vs_star_order_current()) {
            if (--m->delayTimer == 0 && !(m->flags & kMarkerRelease)) {
                m->flags |= kMarkerShown;
                cylinder_on(m, true);
            }
        }
        Mtx43::LoadTranslation(&matrix, m->position.x >> 3, m->position.y >> 3, m->position.z >> 3);
    } else {
        m->rotation[1] = u16(m->rotation[1] + kSpinStep);
        Mtx43::LoadRotationY(&matrix, m->rotation[1]);
        matrix.m[3][0] = m->position.x >> 3;
        matrix.m[3][1] = m->position.y >> 3;
        matrix.m[3][2] = m->position.z >> 3;
    }
    const bool shown = (m->flags & kMarkerShown) != 0;
    if (shown) {
        Mtx43::LoadTranslation(&m->shadowMatrix, m->position.x >> 3, m->position.y >> 3, m->position.z >> 3);
        const fx32 size = m->mode == kMarkerPlain ? kShadowPlain : kShadowWide;
        dActor_c::UpdateShadow(m, &m->shadow, &m->shadowMatrix, size, m->position.y - m->groundY + kShadowDepthExtra,
                               15);
    }
    if (m->mode == kMarkerPlain || !shown) return 1;
    if (m->mode == kMarkerVersus || m->mode == kMarkerStartState) {
        dActor_c* hitter = m->cylinder.hitOwnerId ? dActor_c::FindWithUniqueId(m->cylinder.hitOwnerId) : nullptr;
        if (hitter && (m->cylinder.hitFlags & kTouchBits)) {
            m->collector = reinterpret_cast<Player*>(hitter);
            Collect(m);
            return 1;
        }
    }
    dCc_c::ClearHits(&m->cylinder);
    dCc_c::Register(&m->cylinder);
    return 1;
}

s32 StarMarker::Render(StarMarker* m) {
    if (m->flags & kMarkerShown) Model::Render(&m->model, &m->classVector.x);
    return 1;
}

bool StarMarker::OnPendingDestroy(StarMarker* m) {
    dActor_c* star = m->linkedStar ? dActor_c::FindWithUniqueId(m->linkedStar) : nullptr;
    if (star && (u16(star->spawnSlot) & 0x8000) && m->linkedStarSlot >= 0) LevelPart_ClearFlagBit(m->linkedStarSlot);
    return false;
}

void StarMarker::Collect(StarMarker* m) {
    Sound::PlayBank3(kCollectSound, &m->cameraPosition.x);
    m->flags = u8((m->flags & ~kMarkerShown) | kMarkerRelease);
    dCc_c::ClearHits(&m->cylinder);
    for (u32 effect : kCollectEffects) dPa_c::Spawn(effect, m->position.x, m->position.y, m->position.z);
}

