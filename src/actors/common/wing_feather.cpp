// The wing feather: set-up and clean-up, its drift and swing, the touch that
// gives its flag, the matrices, the shadow and drawing.
#include "src/actors/common/wing_feather.h"

#include "hal/cartridge/load_file.h"
#include "hosting/entries/special_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/held_files.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/camera/camera_services.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kGravity = -409, kTerminal = -0x28000, kRise = 0x3000;
constexpr fx32 kCylinderSize = 0x6E000, kCheckerRadius = 0x28000, kCheckerHeight = 0xA000;
constexpr u32 kCylinderFlags = 0x100002;
constexpr u16 kLife = 180, kPitch = 0x4000, kRoll = 0xC000, kAcross = 0x4000;
constexpr u16 kSwingStep = 1024, kSwingSettle = 80;
constexpr fx32 kSpeedSettle = 0x555, kAmplitude = 0x10000, kAmplitudeStep = 818;
constexpr u32 kSparkleFx = 74, kVanishFx = 210;
constexpr fx32 kShadowVersus = 0x96000, kShadowVersusDepth = 0x320000, kShadowProbe = 0x14000;
constexpr fx32 kShadowWide = 0x96000, kShadowMin = 0xA000, kShadowExtra = 0x28000;

bool versus() { return game_level_words().versus_mode != 0; }
fx32 mul12(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

}  // namespace

// ---- Set-up and clean-up ----

SharedFilePtr* wing_feather_model_file() { return data_binding<SharedFilePtr>("wing_feather.model_file"); }

s32 WingFeather::InitResources() {
    SharedFilePtr* file = wing_feather_model_file();
    if (!file) return 0;
    void* data = take_held_file(file, 1, &fileHeld, FileLoad::Model);
    if (!data || !model.Model::DoSetFile(data, 1, 1)) return 0;
    shadow.ShadowModel::InitCylinder();
    gravity = kGravity;
    terminalVelocity = kTerminal;
    dCcAc_c::Init(&cylinder, this, kCylinderSize, kCylinderSize, kCylinderFlags, 0);
    dBgCh_Actr::Setup(&checker, this, kCheckerRadius, kCheckerHeight, 0, 0);
    rotation[0] = kPitch;
    rotation[2] = kRoll;
    if (!versus()) rotation[1] = u16(game_camera_angle() + kAcross);
    UpdateMatrices();
    lifetime = kLife;
    velocity.y = kRise;
    return 1;
}

s32 WingFeather::CleanupResources() {
    give_back_held_file(wing_feather_model_file(), 1, &fileHeld);
    return 1;
}

// ---- The frame ----

s32 WingFeather::Behavior() {
    if (!versus()) {
        // Only the first character may fly with it.
        const Player* closest = ClosestPlayer();
        if (closest && (closest->CurrentCharacter() != 0 || closest->IsChangingCharacter())) {
            SpawnSmokePuffAtActor(this);
            MarkForDestruction();
            return 1;
        }
    }
    sparkleFx = dPa_c::SpawnOrMove(sparkleFx, kSparkleFx, position.x, position.y, position.z, nullptr,
                                      nullptr);
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    if (checker.IsOnGround()) {
        s32 phase = s16(swingPhase);
        ApproachLinear(&phase, 0, kSwingSettle);
        swingPhase = u16(phase);
        ApproachLinear(&horzSpeed, 0, kSpeedSettle);
        if (lifetime) --lifetime;
        if (lifetime == 0) {
            dPa_c::Spawn(kVanishFx, position.x, position.y, position.z);
            MarkForDestruction();
            return 1;
        }
    } else {
        swingPhase = u16(swingPhase + kSwingStep);
        horzSpeed = mul12(swingAmplitude, cos_of(swingPhase));
        ApproachLinear(&swingAmplitude, kAmplitude, kAmplitudeStep);
    }
    rotation[0] = u16(sin_of(swingPhase) + kPitch);
    rotation[2] = u16(2 * cos_of(swingPhase) - 0x6000);
    if (!versus()) rotation[1] = u16(game_camera_angle() + kAcross);

    const dActor_c* toucher = FindWithUniqueId(cylinder.hitOwnerId);
    if (toucher && toucher->profileId == kPlayerProfile) {
        Player_SetFlag(const_cast<dActor_c*>(toucher), 1);
        dPa_c::Spawn(kVanishFx, position.x, position.y, position.z);
        MarkForDestruction();
        return 1;
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    UpdateMatrices();
    return 1;
}

// ---- Matrices, shadow and drawing ----

void WingFeather::UpdateMatrices() {
    Matrix4x3& m = model.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateZ(&m, rotation[2]);
    Mtx43::RotateX(&m, rotation[0]);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
    fx32 width = kShadowVersus, depth = kShadowVersusDepth;
    if (!versus()) {
        dBgCh_Gnd ground;
        const Vec3 from{position.x, position.y + kShadowProbe, position.z};
        dBgCh_Gnd::SetPos(&ground, &from, this);
        // No ground: the probe's start stands in for it.
        const fx32 floor = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
        fx32 h = position.y - floor;
        if (h < kOne) h = kOne;
        width = kShadowWide - fx32((s64(h) * 384) >> 12);
        if (width < kShadowMin) width = kShadowMin;
        depth = h + kShadowExtra;
    }
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, width, depth, 15);
}

bool WingFeather::IsDrawn() const { return !(lifetime <= 44 && (lifetime & 1)); }

s32 WingFeather::Render() {
    if (IsDrawn() && model.data.file) Model::Render(&model, &classVector.x);
    return 1;
}
