#include "src/actors/common/star_marker.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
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
// Lengths are in 4096ths of a unit: the cylinder is 160 high with a radius of 80, and is offset
// down by half its height.
const Vec3 kCylinderOffset{0, -0x50000, 0};
constexpr fx32 kCylinderRadius = 0x50000, kCylinderHeight = 0xA0000;
constexpr u32 kCylinderFlags = 0x100002, kCylinderAttack = 0x8000;
constexpr u32 kFlightTargetFlags = 0x100004, kStartStateFlags = 1;
constexpr fx32 kProbeAbove = 0x1E000;
constexpr u32 kSpawnedStarParam = 0x60;
// A turn is 65536 angle units, so the plain marker goes round once in 64 frames.
constexpr u16 kSpinStep = 1024;
constexpr fx32 kShadowWide = 0xC8000, kShadowPlain = 0xA0000, kShadowDepthExtra = 0x28000;
constexpr u32 kTouchBits = 0x408000;
constexpr u32 kCollectSound = 83;
constexpr u32 kCollectEffects[] = {300, 301, 302};
constexpr u16 kNoSlot = 0xFFFF;
constexpr u8 kHeldPlain = 0x1, kHeldStar = 0x2, kHeldCompanion = 0x4;

// Bit 0 of kind set means off; the other bits are kept.
void cylinder_on(StarMarker* m, bool on) {
    if (on) m->cylinder.kind &= ~u32(1);
    else m->cylinder.kind |= 1;
}

// The held bit is set only once the model has accepted the data, so CleanupResources releases just
// what is held. Data that the model refuses is released here at once.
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
    // The companion may fail to load without failing the marker; the result depends on the star
    // model alone.
    if (SharedFilePtr::Load(&files->companion)) m->filesHeld |= kHeldCompanion;
    return set_model(m, &files->starModel, 25, kHeldStar);
}

}  // namespace

s32 StarMarker::InitResources() {
    flags = 0;
    dCcAcPos_c::InitWithOwner(&cylinder, this, &kCylinderOffset, kCylinderRadius, kCylinderHeight, kCylinderFlags,
                              kCylinderAttack);
    dBgCh_Gnd ground;
    ground.flags |= kBgChHitFlag20;
    Vec3 from = position;
    // Starting 30 units up lets the probe meet a floor level with the marker. The height is taken
    // only here, so the shadow later relies on this one reading.
    from.y += kProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    groundY = dBgCh_Gnd::Check(&ground) ? ground.height : 0;

    mode = kMarkerPlain;
    starNumber = u8(param & 0xF);
    // A parameter of 0x63 gives star 3 and kind 6.
    const u32 kind = (param >> 4) & 0xF;
    // Kinds 6, 4 and 5 must be tested before the bit tests below: 5 is odd and would become a
    // versus marker, 4 has bit 1 clear and would become a shown plain one.
    if (kind == 6) {
        fBase_c* made = Actor::Spawn(kProfileStar, starNumber | kSpawnedStarParam, &position, rotation,
                                     area, kNoSlot);
        if (made) static_cast<PowerStar*>(static_cast<dActor_c*>(made))->starFlags |= kStarFromMarker;
        bind_files(this);
        return 0;
    }
    if (kind == 4) {
        mode = kMarkerFlightTarget;
        flags |= kMarkerShown;
        // Repeats the cylinder set-up with this kind's own flags, replacing the general one above.
        dCcAcPos_c::InitWithOwner(&cylinder, this, &kCylinderOffset, kCylinderRadius, kCylinderHeight,
                                  kFlightTargetFlags, 0);
        delayTimer = 0;
    } else if (kind == 5) {
        mode = kMarkerModeStartState;
        dCcAcPos_c::InitWithOwner(&cylinder, this, &kCylinderOffset, kCylinderRadius, kCylinderHeight,
                                  kStartStateFlags, 0);
    } else if (kind & 1) {
        mode = kMarkerVersus;
        // Kind 1 starts without the release flag, kind 3 with it. Whether a versus marker shows is
        // left to the order check in its first Behavior.
        if (kind & 2) flags |= kMarkerRelease;
        flags |= kMarkerOrderCheck;
    } else if (!(kind & 2)) {
        // Bit 1 decides for the plain kinds: 0 is shown, 2 stays hidden.
        flags |= kMarkerShown;
    }

    if (!bind_files(this)) return 0;
    shadow.ShadowModel::InitCylinder();
    if (!(flags & kMarkerShown)) cylinder_on(this, false);
    home = position;
    // Zero and -1 are the "no star" values that OnPendingDestroy tests for.
    linkedStar = 0;
    linkedStarSlot = -1;
    collector = nullptr;

    const bool collected_here = GetCourseOfLevel(game_current_level()) == 29 && SaveData::IsStarCollectedHere(starNumber);
    // A star already collected in course 29 removes its marker outside versus mode only; a dead
    // spawn slot removes it in either case.
    if ((game_level_words().versus_mode == 0 && collected_here) || IsSpawnSlotDead()) {
        MarkForDestruction();
        return 0;
    }
    return 1;
}

s32 StarMarker::CleanupResources() {
    StarMarkerFiles* files = star_marker_files();
    if (!files) return 1;
    if (filesHeld & kHeldPlain) SharedFilePtr::Release(&files->plainModel);
    if (filesHeld & kHeldStar) SharedFilePtr::Release(&files->starModel);
    if (filesHeld & kHeldCompanion) SharedFilePtr::Release(&files->companion);
    // With the bits cleared, a second call releases nothing.
    filesHeld = 0;
    return 1;
}

s32 StarMarker::Behavior() {
    if (flags & kMarkerOrderCheck) {
        // The star whose turn it is can show at once. The others get a wait of 42 frames, which
        // does not count down until their turn comes.
        if (starNumber == vs_star_order_current()) {
            delayTimer = 0;
            if (!(flags & kMarkerRelease)) {
                cylinder_on(this, true);
                flags |= kMarkerShown;
            }
        } else {
            delayTimer = kMarkerVsDelay;
        }
        flags &= u8(~kMarkerOrderCheck);
    }
    Matrix4x3& matrix = model.transform;
    if (mode != kMarkerPlain) {
        if (delayTimer != 0 && !(flags & kMarkerShown) && starNumber == vs_star_order_current()) {
            // From 42, the marker shows on the 42nd counted frame. With the release flag raised
            // the timer still runs out, but the marker stays hidden.
            if (--delayTimer == 0 && !(flags & kMarkerRelease)) {
                flags |= kMarkerShown;
                cylinder_on(this, true);
            }
        }
        // Model matrices hold positions at an eighth of world scale: 0x50000 becomes 0xA000.
        Mtx43::LoadTranslation(&matrix, position.x >> 3, position.y >> 3, position.z >> 3);
    } else {
        rotation[1] = u16(rotation[1] + kSpinStep);
        Mtx43::LoadRotationY(&matrix, rotation[1]);
        matrix.m[3][0] = position.x >> 3;
        matrix.m[3][1] = position.y >> 3;
        matrix.m[3][2] = position.z >> 3;
    }
    const bool shown = (flags & kMarkerShown) != 0;
    if (shown) {
        Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
        const fx32 size = mode == kMarkerPlain ? kShadowPlain : kShadowWide;
        // A marker 100 units above its floor gets a shadow depth of 140, which reaches past the
        // floor.
        dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, size, position.y - groundY + kShadowDepthExtra,
                               15);
    }
    // Plain and hidden markers leave here, so their cylinder is not registered.
    if (mode == kMarkerPlain || !shown) return 1;
    if (mode == kMarkerVersus || mode == kMarkerStartState) {
        // The hits come from an earlier registration and must be read before ClearHits below wipes
        // them. Either one of the touch bits is enough.
        dActor_c* hitter = cylinder.hitOwnerId ? dActor_c::FindWithUniqueId(cylinder.hitOwnerId) : nullptr;
        if (hitter && (cylinder.hitFlags & kTouchBits)) {
            collector = reinterpret_cast<Player*>(hitter);
            Collect();
            return 1;
        }
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 StarMarker::Render() {
    if (flags & kMarkerShown) Model::Render(&model, &classVector.x);
    return 1;
}

bool StarMarker::OnPendingDestroy() {
    dActor_c* star = linkedStar ? dActor_c::FindWithUniqueId(linkedStar) : nullptr;
    // The level part's flag is cleared only if the linked star still exists, has a negative spawn
    // slot of its own, and the marker has a slot noted for it.
    if (star && (u16(star->spawnSlot) & 0x8000) && linkedStarSlot >= 0) LevelPart_ClearFlagBit(linkedStarSlot);
    return false;
}

void StarMarker::Collect() {
    Sound::PlayBank3(kCollectSound, &cameraPosition.x);
    flags = u8((flags & ~kMarkerShown) | kMarkerRelease);
    // Behavior leaves early for a hidden marker and never gets to its own ClearHits, so the touch
    // has to be wiped here.
    dCc_c::ClearHits(&cylinder);
    for (u32 effect : kCollectEffects) dPa_c::Spawn(effect, position.x, position.y, position.z);
}

// The marker's mode and flag bytes as the red coins read them.
bool star_marker_bytes(dActor_c* marker, StarMarkerBytes* out) {
    // The profile is checked before the cast; on false, out is left as it was. The pointers lead
    // into the live actor and must not be kept beyond its life.
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->mode, &m->flags, m->starNumber};
    return true;
}

// The marker's fields that its power star reads and writes.
bool star_marker_fields(dActor_c* marker, StarMarkerFields* out) {
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->collector, &m->delayTimer, &m->mode, &m->starNumber, &m->startState, &m->flags};
    return true;
}

// The first marker that holds a star, for the sound probes.
bool star_marker_find_live(StarMarkerFound* out) {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileStarMarker, a)) {
        StarMarker* m = static_cast<StarMarker*>(a);
        // Only the mode is tested, so a hidden marker is found too.
        if (m->mode == kMarkerPlain) continue;
        *out = {m, m->mode, {m->position.x, m->position.y, m->position.z},
                {m->cameraPosition.x, m->cameraPosition.y, m->cameraPosition.z}};
        return true;
    }
    return false;
}

// The marker's star number as the blocks and secrets read it.
u8 star_marker_star_number(dActor_c* marker) {
    // Numbers taken from the parameter are 0 to 15, so 0xFF stands apart from them.
    if (!marker || marker->profileId != kProfileStarMarker) return 0xFF;
    return static_cast<StarMarker*>(marker)->starNumber;
}

// The marker's link record as the shared spawn helpers read it.
bool star_marker_record(dActor_c* marker, StarMarkerRecord* out) {
    // The record's state is the marker's mode, while starState is its startState; bit 0 of the
    // link flags is kMarkerRelease.
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->linkedStar, &m->startState, &m->linkedStarSlot, &m->mode, &m->flags};
    return true;
}
