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

const Vec3* cylinder_offset() {
    static const Vec3 none{0, 0, 0};
    const Vec3* offset = data_binding<const Vec3>("power_star.cylinder_offset");
    return offset ? offset : &none;
}

// The star's file records: the four shared animations (idle, held, vanish,
// raise) and the three models (star, collected star, silver star), each null
// without the game data's table.
inline constexpr u32 kStarAnimIdle = 0, kStarAnimHeld = 1, kStarAnimVanish = 2, kStarAnimRaise = 3;
struct PowerStarFiles {
    SharedFilePtr* anims[4];
    SharedFilePtr* starModel;
    SharedFilePtr* collectedModel;
    SharedFilePtr* silverModel;
};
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
    if (data && model->Model::DoSetFile(data, flags, -1)) return true;
    if (data) SharedFilePtr::Release(file);
    return false;
}

void start_anim(PowerStar* s, u32 which) {
    SharedFilePtr* file = power_star_files().anims[which];
    void* data = file ? file->data.get() : nullptr;
    if (!data) return;
    s->modelNormal.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
    s->modelCollected.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
}

dActor_c* spawn_marker(PowerStar* s, const Vec3& at, u32 param) {
    fBase_c* made = Actor::Spawn(kProfileStarMarker, param, &at, s->rotation, s8(s->homeArea), kNoSlot);
    if (!made) return nullptr;
    dActor_c* marker = static_cast<dActor_c*>(made);
    s->markerId = marker->serialId;
    return marker;
}

}  // namespace

// Held up by a player: the held animation, or under water the idle one.
void PowerStar::StartHeldLook(PowerStar* s, bool in_water) {
    SharedFilePtr* file = power_star_files().anims[in_water ? kStarAnimIdle : kStarAnimHeld];
    if (void* data = file ? file->data.get() : nullptr) s->modelNormal.ModelAnim::SetAnim(data, kAnimHoldMode, kOne, 0);
}

void PowerStar::UpdateSparkles(PowerStar* s) {
    if (s->modelNormal.anim.IsAtEnd()) return;
    const Vec3* point = GetNumberPoint(s);
    const fx32 scale = s->classVector.x;
    auto scaled = [scale](fx32 d) { return fx32((s64(d) * scale) >> 12); };
    Vec3 at{s->position.x + scaled(point->x - s->position.x),
            s->position.y + scaled(point->y - s->position.y),
            s->position.z + scaled(point->z - s->position.z)};
    if (s->state != kStarSilverPull) at.y += kSparkleAbove;
    s->glowFx = dPa_c::SpawnOrMove(s->glowFx, kSparkleGlowEffect, at.x, at.y, at.z, nullptr, nullptr);
    s->sparkleFx = dPa_c::SpawnOrMove(s->sparkleFx, kSparkleEffect, at.x, at.y, at.z, nullptr, nullptr);
}

void PowerStar::UpdateVanishEffects(PowerStar* s) {
    const Animation* anim = &s->modelNormal.anim;
    const Vec3* at = GetNumberPoint(s);
    if (!anim->IsAtEnd() && anim->frame >= kVanishGlowFrom && star_model_height_word(s) != 0) {
        s->glowFx = dPa_c::SpawnOrMove(s->glowFx, kVanishGlowEffect, at->x, at->y, at->z, nullptr, nullptr);
    } else if (anim->WillPassFrame(kVanishBurstFrame)) {
        dPa_c::Spawn(kVanishBurstEffect, at->x, at->y, at->z);
    }
}

s32 PowerStar::StateVanishAnim(PowerStar* s) {
    s->modelNormal.anim.Advance();
    UpdateVanishEffects(s);
    if (s->modelNormal.anim.IsAtEnd()) s->MarkForDestruction();
    return 1;
}

s32 PowerStar::InitResources(PowerStar* s) {
    s->starFlags = 0;
    s->jingleMode = 0;
    s->jingleId = s->markerId = 0;
    s->glowFx = s->sparkleFx = s->trailFx = s->silverFx = 0;
    s->musicFadeCount = 0;
    s->cameraStep = kStarCameraIdle;
    s->homeArea = u8(s->area);
    s->frameCount = 0;
    s->trackSlot = kStarNoTrackSlot;
    s->flightSoundLatch = kFlightSoundArmed;
    s->classVector = {kOne, kOne, kOne};
    s->startPos = s->position;

    // The shared animations, then the models.
    const PowerStarFiles files = power_star_files();
    for (SharedFilePtr* anim : files.anims)
        if (anim) SharedFilePtr::LoadBCA(anim);
    bool models = false;
    if (s->profileId == kProfileStar) {
        const bool normal = set_model(&s->modelNormal, files.starModel, 1);
        const bool second = set_model(&s->modelCollected, files.collectedModel, 24);
        models = normal && second;
    } else {
        LoadSharedBlockModels();
        const bool normal = set_model(&s->modelNormal, files.silverModel, 1);
        const bool second = set_model(&s->modelCollected, files.silverModel, 1);
        models = normal && second;
    }
    const s32 result = models ? 1 : 0;

    const u32 form = s->param & 0x7F;
    if (form == kVanishForm || form == kRaiseForm) {
        const bool vanish = form == kVanishForm;
        s->kind = vanish ? 8 : 9;
        start_anim(s, vanish ? kStarAnimVanish : kStarAnimRaise);
        dCcAcPos_c::InitWithOwner(&s->cylinder, s, cylinder_offset(), kCylinderRadius, kCylinderHeight, 1, 0);
        if (!vanish) s->starId = 6;
        s->state = s->homeState = vanish ? kStarVanishAnim : kStarRaise;
        s->starFlags = kStarCarried | kStarVisible;
        return result;
    }

    s->kind = (s->param >> 4) & 0xF;
    if (s->profileId == kProfileStar) {
        const u8 wanted = u8(s->param & 0xF);
        s->lookMode = (game_level_words().current_act == wanted || GetCourseOfLevel(game_current_level()) > 14) ? 2 : 0;
        if (s->kind == 6) {
            LoadSharedBlockModels();
            s->actorFlags |= kStarFreeze;
        }
    } else {
        s->lookMode = 1;
    }
    start_anim(s, kStarAnimIdle);
    s->shadow.InitCylinder();
    dCcAcPos_c::InitWithOwner(&s->cylinder, s, cylinder_offset(), kCylinderRadius, kCylinderHeight,
                              kCylinderFlags, kCylinderAttack);
    dBgCh_Actr::Setup(&s->checker, s, kCheckerRadius, 0, 0, 0);
    s->checker.flags |= kCheckerFlag80;
    s->starId = u8(s->param & 0xF);
    if (s->kind != 3 && s->kind != 7) s->starFlags |= kStarVisible;

    const bool silver = s->profileId == kProfileSilverStarActor;
    switch (s->kind) {
        case 0:
        case 5:
        case 7:
            s->state = kStarIdle;
            if (silver) {
                s->gravity = kSilverAccel;
                s->terminalVelocity = kSilverTerminal;
            }
            break;
        case 1:
            s->state = kStarLoose;
            s->velocity.y = kDropSpeed;
            SetFallParams(s);
            s->delayCounter = kDropDelay;
            s->trailTimer = kDropTrail;
            s->checker.SetFlag2();
            break;
        case 2:
        case 4: s->state = kStarAppear; break;
        case 6: {
            s->state = kStarIdle;
            const Vec3 at{s->position.x, s->position.y + kVsMarkerAbove, s->position.z};
            if (!spawn_marker(s, at, kVsMarkerParam)) return 0;
            const fx32 scale = NumVsStarsObtained() == 5 ? kOne : 0;
            s->classVector = {scale, scale, scale};
            break;
        }
        default:  // 3, 8-15: waiting at the marker
            s->state = kStarWaitMarker;
            s->starFlags |= kStarNotYet;
            if (s->lookMode != 1) s->lookMode = 2;
            break;
    }
    if (s->kind != 0 && s->kind != 1) cylinder_off(s);

    s->homeState = s->state;
    s->safePos = s->spawnPos = s->position;
    s->killY = level_kill_height();
    if (!(s->starFlags & kStarVisible)) cylinder_off(s);

    if (s->starId < 8 && s->kind != 5 && s->kind != 3 && !versus() && SaveData::IsStarCollectedHere(s->starId)) {
        if (GetCourseOfLevel(game_current_level()) == 29) {
            s->MarkForDestruction();
            return 0;
        }
        s->starFlags |= kStarCollectedBefore;
    }
    if (s->kind == 0 || s->kind == 1 || s->kind == 5 || s->kind == 7) TakeTrackSlot(s);
    ProbeGround(s);

    if (!stage_setup_done()) {
        ClearEventBit(30);
        ClearEventBit(29);
        if (s->kind != 3 && (versus() || silver) && !spawn_marker(s, s->position, kStarMarkerParam)) return 0;
    }
    if (dActor_c* marker = LiveMarker(s)) dActor_c::LinkTarget(marker, s);

    const s8 level = game_current_level();
    if (level == 8 && s->starId == 7 &&
        !(SaveData::IsStarCollected(GetCourseOfLevel(8), 1) && game_level_words().current_act != 1))
        s->MarkForDestruction();
    if (level == 7 && s->starId == 2 && (game_level_words().current_act == 1 || !SaveData::IsStarCollectedHere(1))) {
        s->MarkForDestruction();
        return 0;
    }
    if (s->IsSpawnSlotDead() && s->starId == 1 && level == 46) {
        dActor_c::DestroyForLevelPart(s);
        if (dActor_c* marker = LiveMarker(s)) dActor_c::LinkTarget(marker, nullptr);
    }
    return result;
}

s32 PowerStar::CleanupResources(PowerStar* s) {
    EndCollectWithStar(s);
    if (s->profileId == kProfileStar) {
        if (s->kind != 8) {
            if (s->kind == 6) ReleaseSharedBlockModels();
            SlotTable12::Release(&s->trackSlot);
        }
    } else {
        SlotTable12::Release(&s->trackSlot);
        ReleaseSharedBlockModels();
    }
    for (SharedFilePtr* anim : power_star_files().anims)
        if (anim && anim->ref_count) SharedFilePtr::Release(anim);
    return 1;
}

void PowerStar::AttachToIceBlock(PowerStar* s) {
    if (s->iceChecked) return;
    s->iceChecked = 1;
    for (dActor_c* ice = dActor_c::FindWithActorId(kProfileIceBlock, nullptr); ice;
         ice = dActor_c::FindWithActorId(kProfileIceBlock, ice)) {
        if (Vec3::Dist(&ice->position, &s->position) >= kIceRange) continue;
        ice_block_hold_star(ice, s);
        s->inIce = 1;
        return;
    }
}

void PowerStar::UpdateShadow(PowerStar* s) {
    if (!(s->starFlags & kStarVisible) || (s->actorFlags & kHeldFlag) || (s->starFlags & kStarCarried)) return;
    if (const Matrix4x3* basis = data_binding<const Matrix4x3>("power_star.shadow_basis")) s->shadowMatrix = *basis;
    else Mtx43::LoadScale(&s->shadowMatrix, kOne, kOne, kOne);
    s->shadowMatrix.m[3][0] = s->position.x >> 3;
    s->shadowMatrix.m[3][1] = s->position.y >> 3;
    s->shadowMatrix.m[3][2] = s->position.z >> 3;
    fx32 height = s->groundY == 0x7FFFFFFF ? kOne : s->position.y - s->groundY;
    if (height < kOne) height = kOne;
    const s32 across = s->profileId == kProfileStar ? 160 : 100;
    fx32 size = s->classVector.x * across - fx32((s64(height) * 0x180 + 0x800) >> 12);
    if (size < kShadowMin) size = kShadowMin;
    dActor_c::UpdateShadow(s, &s->shadow, &s->shadowMatrix, size, height + kShadowDepthExtra, 15);
}

void PowerStar::UpdateMatrices(PowerStar* s) {
    Matrix4x3& m = s->modelNormal.transform;
    if (s->kind == 8) {
        Mtx43::LoadTranslation(&m, s->position.x >> 3, s->position.y >> 3, s->position.z >> 3);
    } else if (s->starFlags & kStarCarried) {
        Mtx43::LoadRotationY(&m, s->motionAngle[1]);
        m.m[3][0] = s->position.x >> 3;
        m.m[3][1] = (s->position.y + kCarriedLift) >> 3;
        m.m[3][2] = s->position.z >> 3;
    } else {
        s->rotation[1] = u16(s->rotation[1] + kSpinStep);
        Mtx43::LoadRotationY(&m, s->rotation[1]);
        m.m[3][0] = s->position.x >> 3;
        m.m[3][1] = s->position.y >> 3;
        m.m[3][2] = s->position.z >> 3;
    }
    s->modelCollected.transform = m;
    UpdateShadow(s);
}

s32 PowerStar::Behavior(PowerStar* s) {
    AttachToIceBlock(s);
    s->numberPoint = {0, 0, 0};
    if (s->StepHeld(&s->checker) != 0) {
        Player* holder = reinterpret_cast<Player*>(s->holder.get());
        if (s->state >= kStarPickedUp && s->state <= kStarPresent && holder) {
            holder->DropHeld();
            s->actorFlags &= ~kHeldFlags;
            s->holder = nullptr;
        } else if (Frozen() && (s->actorFlags & kStarFreeze) && s->holder) {
            s->holder->actorFlags |= kStarFreeze;
        }
        UpdateMatrices(s);
        dCc_c::ClearHits(&s->cylinder);
        return 1;
    }
    s->holder = nullptr;
    StepCamera(s);
    RunRow(s);
    s->Move(nullptr);
    UpdateMatrices(s);
    dCc_c::ClearHits(&s->cylinder);
    dCcAcPos_c::UpdatePos(&s->cylinder, cylinder_offset());
    if (!s->inIce) dCc_c::Register(&s->cylinder);
    if (s->profileId == kProfileSilverStarActor && !(s->actorFlags & kHeldFlag)) {
        const Vec3* at = GetNumberPoint(s);
        s->silverFx = dPa_c::SpawnOrMove(s->silverFx, kSilverGlowEffect, at->x, at->y, at->z, nullptr, nullptr);
    }
    return 1;
}

s32 PowerStar::Render(PowerStar* s) {
    if (s->classVector.x == 0 || (s->actorFlags & kHeldFlag) || !(s->starFlags & kStarVisible)) return 1;
    ModelAnim* model = (s->starFlags & kStarCollectedBefore) ? &s->modelCollected : &s->modelNormal;
    model->ModelAnim::Render(&s->classVector.x);
    return 1;
}

s32 PowerStar::OnTurnIntoEgg(PowerStar* s, Player* eater) {
    if (dActor_c* marker = LiveMarker(s)) dActor_c::LinkTarget(marker, nullptr);
    s->collector = eater;
    StopMotion(s);
    s->actorFlags &= ~kHeldFlag;
    Collect(s, eater);
    return 1;
}

