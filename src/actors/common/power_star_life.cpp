// The power star's slots: its set-up by kind, its frame, its drawing and its
// clean-up, and the eater that swallows it.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/files/shared_file.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/versus/versus_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"

namespace {

// Lengths, speeds and scales here are 20.12 fixed point, so 4096 is 1.0: the cylinder radius
// 0x64000 is 100.0 and its height 0x96000 is 150.0.
constexpr fx32 kOne = 4096;
constexpr fx32 kCylinderRadius = 0x64000, kCylinderHeight = 0x96000;
constexpr u32 kCylinderFlags = 0x100002, kCylinderAttack = 0x8000;
constexpr fx32 kCheckerRadius = 0x50000;
constexpr u8 kCheckerFlag80 = 0x80;
constexpr u32 kAnimHoldMode = 0x40000000;
constexpr fx32 kSilverAccel = -8192, kSilverTerminal = -0x28000;
constexpr fx32 kDropSpeed = 0x20000;
constexpr s16 kDropDelay = 15;
constexpr u16 kDropTrail = 50;
constexpr fx32 kVsMarkerAbove = 0xA000;
constexpr u32 kVsMarkerParam = 64, kStarMarkerParam = 80;
constexpr u32 kVanishForm = 0x7F, kRaiseForm = 0x6F;
constexpr u32 kHeldFlags = 0xE0000, kHeldFlag = 0x40000;
constexpr u32 kSparkleGlowEffect = 277, kSparkleEffect = 278;
constexpr fx32 kSparkleAbove = 0x32000;  // 50.0
constexpr fx32 kIceRange = 0xC8000;
constexpr u16 kProfileIceBlock = 18;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u16 kSpinStep = 0xC00;
constexpr fx32 kCarriedLift = 0x32000;
constexpr fx32 kShadowMin = 0xA000, kShadowDepthExtra = 0x28000;
constexpr u32 kSilverGlowEffect = 270;
constexpr u32 kVanishGlowEffect = 47, kVanishBurstEffect = 48;
constexpr fx32 kVanishGlowFrom = 2 * kOne;  // frame 2.0
constexpr s32 kVanishBurstFrame = 117;

// Never returns null: without the game's data the callers get a static zero vector, whose address
// stays valid after the call.
const Vec3* cylinder_offset() {
    static const Vec3 none{0, 0, 0};
    const Vec3* offset = data_binding<const Vec3>("power_star.cylinder_offset");
    return offset ? offset : &none;
}

// The star's file records: the four shared animations (idle, held, vanish,
// raise) and the three models (star, collected star, silver star), each null
// without the game data's table.
inline constexpr u32 kStarAnimIdle = 0, kStarAnimHeld = 1, kStarAnimVanish = 2, kStarAnimRaise = 3;
// The order of anims must match the kStarAnim constants, which index it directly.
struct PowerStarFiles {
    SharedFilePtr* anims[4];
    SharedFilePtr* starModel;
    SharedFilePtr* collectedModel;
    SharedFilePtr* silverModel;
};
// Looks the tables up afresh on each call. The zeroed struct leaves null pointers for a table that
// is not bound, so users must test each pointer before using it.
PowerStarFiles power_star_files() {
    PowerStarFiles f{};
    if (SharedFilePtr* anims = data_binding<SharedFilePtr>("power_star.anim_files"))
        for (u32 i = 0; i < 4; ++i) f.anims[i] = &anims[i];
    if (SharedFilePtr* models = data_binding<SharedFilePtr>("power_star.model_files")) {
        f.starModel = &models[0];
        f.collectedModel = &models[1];
        f.silverModel = &models[2];
    }
    return f;
}

bool versus() { return game_level_words().versus_mode != 0; }
void cylinder_off(PowerStar* s) { s->cylinder.kind |= 1; }

// A model file taken and set on a model; false when it is not there or the
// set-up refuses it (the reference is then given back).
bool set_model(ModelAnim* model, SharedFilePtr* file, s32 flags) {
    if (!file) return false;
    void* data = SharedFilePtr::LoadBMD(file);
    // On success the reference from LoadBMD stays taken; only a refused set-up gives it back.
    if (data && model->Model::DoSetFile(data, flags, -1)) return true;
    if (data) SharedFilePtr::Release(file);
    return false;
}

// Sets the same animation on both models, so whichever one Render picks shows the same pose. It
// reads data that is already loaded and loads nothing itself, so InitResources has to run its
// LoadBCA loop first; without data the models are left as they are.
void start_anim(PowerStar* s, u32 which) {
    SharedFilePtr* file = power_star_files().anims[which];
    void* data = file ? file->data.get() : nullptr;
    if (!data) return;
    s->modelNormal.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
    s->modelCollected.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
}

// Keeps the marker's serial id, not a pointer to it. A second successful spawn overwrites
// markerId, while a failed one leaves the old value and returns null.
dActor_c* spawn_marker(PowerStar* s, const Vec3& at, u32 param) {
    fBase_c* made = Actor::Spawn(kProfileStarMarker, param, &at, s->rotation, s8(s->homeArea), kNoSlot);
    if (!made) return nullptr;
    dActor_c* marker = static_cast<dActor_c*>(made);
    s->markerId = marker->serialId;
    return marker;
}

}  // namespace

// Held up by a player: the held animation, or under water the idle one.
void PowerStar::StartHeldLook(bool in_water) {
    SharedFilePtr* file = power_star_files().anims[in_water ? kStarAnimIdle : kStarAnimHeld];
    if (void* data = file ? file->data.get() : nullptr) modelNormal.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
}

// Places the effects around the scaled star: the number point's offset from the position is
// multiplied by the scale, so at scale 0 they sit on the position itself. Nothing is emitted once
// the animation has ended.
void PowerStar::UpdateSparkles() {
    if (modelNormal.anim.IsAtEnd()) return;
    const Vec3* point = GetNumberPoint();
    const fx32 scale = classVector.x;
    // The product needs 64 bits: 200.0 times 1.0 is 0xC8000 * 0x1000 = 0xC8000000, which no longer
    // fits a signed 32-bit value. The shift by 12 brings it back to fixed point.
    auto scaled = [scale](fx32 d) { return fx32((s64(d) * scale) >> 12); };
    Vec3 at{position.x + scaled(point->x - position.x),
            position.y + scaled(point->y - position.y),
            position.z + scaled(point->z - position.z)};
    if (state != kStarSilverPull) at.y += kSparkleAbove;
    // The returned handle is stored and passed in again next time, which lets the effect follow
    // the star instead of piling up new ones.
    glowFx = dPa_c::SpawnOrMove(glowFx, kSparkleGlowEffect, at.x, at.y, at.z, nullptr, nullptr);
    sparkleFx = dPa_c::SpawnOrMove(sparkleFx, kSparkleEffect, at.x, at.y, at.z, nullptr, nullptr);
}

void PowerStar::UpdateVanishEffects() {
    const Animation* anim = &modelNormal.anim;
    const Vec3* at = GetNumberPoint();
    // The glow needs a frame from 2.0 up to the end and a non-zero height word. The burst is an
    // else branch, so it is tested only in calls that do not emit the glow.
    if (!anim->IsAtEnd() && anim->frame >= kVanishGlowFrom && star_model_height_word(this) != 0) {
        glowFx = dPa_c::SpawnOrMove(glowFx, kVanishGlowEffect, at->x, at->y, at->z, nullptr, nullptr);
    } else if (anim->WillPassFrame(kVanishBurstFrame)) {
        dPa_c::Spawn(kVanishBurstEffect, at->x, at->y, at->z);
    }
}

// Advances before the effects so that they are chosen from the new frame, and tests for the end
// last, so the final frame still gets its effects before the star is marked for destruction.
s32 PowerStar::StateVanishAnim() {
    modelNormal.anim.Advance();
    UpdateVanishEffects();
    if (modelNormal.anim.IsAtEnd()) MarkForDestruction();
    return 1;
}

// Returns 1 only when both models were set. A model failure does not stop the set-up: the result
// is carried to the end, while some later checks return 0 directly.
s32 PowerStar::InitResources() {
    // The flags must be cleared first, because the rest of the set-up only ORs bits into them.
    starFlags = 0;
    jingleMode = 0;
    jingleId = markerId = 0;
    glowFx = sparkleFx = trailFx = silverFx = 0;
    musicFadeCount = 0;
    cameraStep = kStarCameraIdle;
    homeArea = u8(area);
    frameCount = 0;
    trackSlot = kStarNoTrackSlot;
    flightSoundLatch = kFlightSoundArmed;
    classVector = {kOne, kOne, kOne};
    startPos = position;

    // The shared animations, then the models.
    const PowerStarFiles files = power_star_files();
    for (SharedFilePtr* anim : files.anims)
        if (anim) SharedFilePtr::LoadBCA(anim);
    bool models = false;
    if (profileId == kProfileStar) {
        // Both calls are made before the results are joined, so the second model is still tried
        // when the first one fails.
        const bool normal = set_model(&modelNormal, files.starModel, 1);
        const bool second = set_model(&modelCollected, files.collectedModel, 24);
        models = normal && second;
    } else {
        // CleanupResources gives these block models back. The silver star sets one file on both
        // models, so being collected before does not change which file is drawn.
        LoadSharedBlockModels();
        const bool normal = set_model(&modelNormal, files.silverModel, 1);
        const bool second = set_model(&modelCollected, files.silverModel, 1);
        models = normal && second;
    }
    const s32 result = models ? 1 : 0;

    // The two special forms are tested before param is split, since they would otherwise read as
    // ordinary stars: 0x7F as kind 7 with id 15, and 0x6F as kind 6 with id 15. Bit 7 is masked
    // off, so 0xFF also selects the vanish form.
    const u32 form = param & 0x7F;
    if (form == kVanishForm || form == kRaiseForm) {
        const bool vanish = form == kVanishForm;
        kind = vanish ? 8 : 9;
        start_anim(this, vanish ? kStarAnimVanish : kStarAnimRaise);
        dCcAcPos_c::InitWithOwner(&cylinder, this, cylinder_offset(), kCylinderRadius, kCylinderHeight, 1, 0);
        if (!vanish) starId = 6;
        state = homeState = vanish ? kStarVanishAnim : kStarRaise;
        // This path returns before the shadow is initialised; kStarCarried makes UpdateShadow
        // leave early, so the shadow is not used while the flag is set.
        starFlags = kStarCarried | kStarVisible;
        return result;
    }

    // Bits 4 to 7 of param are the kind and bits 0 to 3 the star id: 0x62 gives kind 6, id 2.
    kind = (param >> 4) & 0xF;
    if (profileId == kProfileStar) {
        const u8 wanted = u8(param & 0xF);
        lookMode = (game_level_words().current_act == wanted || GetCourseOfLevel(game_current_level()) > 14) ? 2 : 0;
        if (kind == 6) {
            LoadSharedBlockModels();
            actorFlags |= kStarFreeze;
        }
    } else {
        lookMode = 1;
    }
    start_anim(this, kStarAnimIdle);
    shadow.ShadowModel::InitCylinder();
    dCcAcPos_c::InitWithOwner(&cylinder, this, cylinder_offset(), kCylinderRadius, kCylinderHeight,
                              kCylinderFlags, kCylinderAttack);
    dBgCh_Actr::Setup(&checker, this, kCheckerRadius, 0, 0, 0);
    checker.flags |= kCheckerFlag80;
    starId = u8(param & 0xF);
    // Kinds 3 and 7 start hidden. The visibility test further down then turns their cylinder off,
    // so they can't be touched either.
    if (kind != 3 && kind != 7) starFlags |= kStarVisible;

    const bool silver = profileId == kProfileSilverStarActor;
    switch (kind) {
        case 0:
        case 5:
        case 7:
            state = kStarIdle;
            if (silver) {
                gravity = kSilverAccel;
                terminalVelocity = kSilverTerminal;
            }
            break;
        case 1:
            state = kStarLoose;
            // A loose star starts with an upward speed of 32.0.
            velocity.y = kDropSpeed;
            SetFallParams();
            delayCounter = kDropDelay;
            trailTimer = kDropTrail;
            checker.SetFlag2();
            break;
        case 2:
        case 4: state = kStarAppear; break;
        case 6: {
            state = kStarIdle;
            const Vec3 at{position.x, position.y + kVsMarkerAbove, position.z};
            if (!spawn_marker(this, at, kVsMarkerParam)) return 0;
            // The versus star starts at full size only if the count is already 5. Otherwise its
            // scale is 0, which Render skips, and StepVersusStar grows it later.
            const fx32 scale = NumVsStarsObtained() == 5 ? kOne : 0;
            classVector = {scale, scale, scale};
            break;
        }
        default:  // 3, 8-15: waiting at the marker
            state = kStarWaitMarker;
            starFlags |= kStarNotYet;
            if (lookMode != 1) lookMode = 2;
            break;
    }
    // Only kinds 0 and 1 can be touched from the start; kind 1 is the loose star.
    if (kind != 0 && kind != 1) cylinder_off(this);

    homeState = state;
    safePos = spawnPos = position;
    killY = level_kill_height();
    if (!(starFlags & kStarVisible)) cylinder_off(this);

    // Ids of 8 and above, kinds 3 and 5 and versus games skip the save lookup. For the rest, a
    // star already collected is removed in course 29 and elsewhere gets the flag that makes Render
    // use modelCollected.
    if (starId < 8 && kind != 5 && kind != 3 && !versus() && SaveData::IsStarCollectedHere(starId)) {
        if (GetCourseOfLevel(game_current_level()) == 29) {
            MarkForDestruction();
            return 0;
        }
        starFlags |= kStarCollectedBefore;
    }
    // Kind 6 is left out because it takes its slot when it has grown and releases it when it has
    // shrunk.
    if (kind == 0 || kind == 1 || kind == 5 || kind == 7) TakeTrackSlot();
    ProbeGround();

    // Runs only for stars created before stage set-up is done; a star spawned later must not clear
    // the event bits again.
    if (!stage_setup_done()) {
        ClearEventBit(30);
        ClearEventBit(29);
        if (kind != 3 && (versus() || silver) && !spawn_marker(this, position, kStarMarkerParam)) return 0;
    }
    if (dActor_c* marker = LiveMarker()) dActor_c::LinkTarget(marker, this);

    const s8 level = game_current_level();
    // The star goes if the course's star 1 is not collected or if the current act is 1; it stays
    // only when star 1 is collected and the act is another one.
    if (level == 8 && starId == 7 &&
        !(SaveData::IsStarCollected(GetCourseOfLevel(8), 1) && game_level_words().current_act != 1))
        MarkForDestruction();
    if (level == 7 && starId == 2 && (game_level_words().current_act == 1 || !SaveData::IsStarCollectedHere(1))) {
        MarkForDestruction();
        return 0;
    }
    if (IsSpawnSlotDead() && starId == 1 && level == 46) {
        dActor_c::DestroyForLevelPart(this);
        // The marker is unlinked so that it no longer points at a star that is going away.
        if (dActor_c* marker = LiveMarker()) dActor_c::LinkTarget(marker, nullptr);
    }
    return result;
}

// Mirrors what InitResources took: block models for the silver star and for kind 6, and a track
// slot. Kind 8 of the ordinary star took neither, so it skips both.
s32 PowerStar::CleanupResources() {
    EndCollectWithStar();
    if (profileId == kProfileStar) {
        if (kind != 8) {
            if (kind == 6) ReleaseSharedBlockModels();
            SlotTable12::Release(&trackSlot);
        }
    } else {
        SlotTable12::Release(&trackSlot);
        ReleaseSharedBlockModels();
    }
    // Releases the one reference per animation taken in InitResources; the count is tested so that
    // a file nobody holds is not released.
    for (SharedFilePtr* anim : power_star_files().anims)
        if (anim && anim->ref_count) SharedFilePtr::Release(anim);
    return 1;
}

// Searches once, on the star's first Behavior call, so an ice block that appears later is not
// considered. It takes the first block found closer than 200.0, which need not be the nearest.
void PowerStar::AttachToIceBlock() {
    if (iceChecked) return;
    iceChecked = 1;
    for (dActor_c* ice = dActor_c::FindWithActorId(kProfileIceBlock, nullptr); ice;
         ice = dActor_c::FindWithActorId(kProfileIceBlock, ice)) {
        if (Vec3::Dist(&ice->position, &position) >= kIceRange) continue;
        ice_block_hold_star(ice, this);
        // Keeps Behavior from registering the cylinder, so the star can't be touched while it is
        // in the ice.
        inIce = 1;
        return;
    }
}

void PowerStar::UpdateShadow() {
    if (!(starFlags & kStarVisible) || (actorFlags & kHeldFlag) || (starFlags & kStarCarried)) return;
    if (const Matrix4x3* basis = data_binding<const Matrix4x3>("power_star.shadow_basis")) shadowMatrix = *basis;
    else Mtx43::LoadScale(&shadowMatrix, kOne, kOne, kOne);
    // The basis supplies only the rotation and scale; its translation is replaced here. Model
    // matrices use world units divided by 8, hence the shift by 3.
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = position.y >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    // A groundY of 0x7FFFFFFF means no ground was found and counts as a height of 1.0, which is
    // also the least height used.
    fx32 height = groundY == 0x7FFFFFFF ? kOne : position.y - groundY;
    if (height < kOne) height = kOne;
    const s32 across = profileId == kProfileStar ? 160 : 100;
    // The shadow shrinks by 0x180/0x1000, or 3/32, of the height. A full-size star 320.0 up gets
    // 160.0 - 30.0 = 130.0; the size never falls below 10.0.
    fx32 size = classVector.x * across - fx32((s64(height) * 0x180 + 0x800) >> 12);
    if (size < kShadowMin) size = kShadowMin;
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, size, height + kShadowDepthExtra, 15);
}

void PowerStar::UpdateMatrices() {
    Matrix4x3& m = modelNormal.transform;
    if (kind == 8) {
        Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    } else if (starFlags & kStarCarried) {
        Mtx43::LoadRotationY(&m, motionAngle[1]);
        m.m[3][0] = position.x >> 3;
        m.m[3][1] = (position.y + kCarriedLift) >> 3;
        m.m[3][2] = position.z >> 3;
    } else {
        // The u16 wraps by itself; steps of 0xC00 give a full turn in a little over 21 frames.
        rotation[1] = u16(rotation[1] + kSpinStep);
        Mtx43::LoadRotationY(&m, rotation[1]);
        m.m[3][0] = position.x >> 3;
        m.m[3][1] = position.y >> 3;
        m.m[3][2] = position.z >> 3;
    }
    // Both models share the matrix, so Render can draw either one.
    modelCollected.transform = m;
    UpdateShadow();
}

s32 PowerStar::Behavior() {
    AttachToIceBlock();
    // Must be cleared before the state row runs; otherwise GetNumberPoint would return last
    // frame's point and the effects would trail behind.
    numberPoint = {0, 0, 0};
    // A held star skips its state row, its movement and its cylinder registration. If the state
    // has already moved on to being collected, the player is made to drop it.
    if (StepHeld(&checker) != 0) {
        Player* holder = reinterpret_cast<Player*>(this->holder.get());
        if (state >= kStarPickedUp && state <= kStarPresent && holder) {
            holder->DropHeld();
            actorFlags &= ~kHeldFlags;
            this->holder = nullptr;
        } else if (Frozen() && (actorFlags & kStarFreeze) && this->holder) {
            this->holder->actorFlags |= kStarFreeze;
        }
        UpdateMatrices();
        dCc_c::ClearHits(&cylinder);
        return 1;
    }
    this->holder = nullptr;
    StepCamera();
    RunRow();
    Move(nullptr);
    UpdateMatrices();
    // Hits are cleared only after the state row has had its chance to read them. The cylinder is
    // then moved to the new position before it is registered.
    dCc_c::ClearHits(&cylinder);
    dCcAcPos_c::UpdatePos(&cylinder, cylinder_offset());
    if (!inIce) dCc_c::Register(&cylinder);
    if (profileId == kProfileSilverStarActor && !(actorFlags & kHeldFlag)) {
        const Vec3* at = GetNumberPoint();
        silverFx = dPa_c::SpawnOrMove(silverFx, kSilverGlowEffect, at->x, at->y, at->z, nullptr, nullptr);
    }
    return 1;
}

s32 PowerStar::Render() {
    // A scale of 0 is a versus star that has shrunk away, so there is nothing to draw.
    if (classVector.x == 0 || (actorFlags & kHeldFlag) || !(starFlags & kStarVisible)) return 1;
    ModelAnim* model = (starFlags & kStarCollectedBefore) ? &modelCollected : &modelNormal;
    model->ModelAnim::Render(&classVector.x);
    return 1;
}

s32 PowerStar::OnTurnIntoEgg(Player* eater) {
    // Unlinks the marker before collecting, so that it stops following a swallowed star.
    if (dActor_c* marker = LiveMarker()) dActor_c::LinkTarget(marker, nullptr);
    collector = eater;
    StopMotion(this);
    actorFlags &= ~kHeldFlag;
    Collect(eater);
    return 1;
}

