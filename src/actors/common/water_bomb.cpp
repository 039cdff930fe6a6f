#include "src/actors/common/water_bomb.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/bomb_services.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr u16 kProfileWalkingBomb = 206;
constexpr fx32 kTopHeight = 0x1800000, kDropRange = 0x5DC000, kDropAbove = 0x480000;
constexpr fx32 kFragmentSpeed = 20 * kOne, kBounceSpeed = 0x6000;
constexpr u16 kDropFrames = 150;
constexpr u32 kDropSound = 216, kBounceSound = 217, kBurstSound = 218;
constexpr u32 kSplashEffects[2] = {28, 29};

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

SharedFilePtr* file_of(s32 kind) {
    const WaterBombFiles f = water_bomb_files();
    return kind == kWaterFragment ? f.fragment : f.bomb;
}

StateEntry* const kEntries[kWaterBombStates] = {state_method<&WaterBomb::StateDropper>,
                                                state_method<&WaterBomb::StateFalling>,
                                                state_method<&WaterBomb::StateBounce>};

}  // namespace

WaterBombYaws water_bomb_fragment_yaws() {
    const DataTable<const u16> t = data_table<const u16>("water_bomb.fragment_yaws");
    return {t.rows, t.count};
}

void water_bomb_state_seat(StateTable<StateMemberFn>& table) {
    state_seat_image_or_host<"water_bomb.state_cells", "water_bomb.state_rom_words">(
        {"FATAL: WaterBomb state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, table,
        kEntries);
}

// ---- Set-up ----

s32 WaterBomb::InitResources() {
    WaterBomb_row::states::run();
    kind = s32(param & 0xF);
    const WaterBombFiles f = water_bomb_files();
    if (f.bomb && SharedFilePtr::LoadBMD(f.bomb)) filesHeld |= 1;
    if (f.fragment && SharedFilePtr::LoadBMD(f.fragment)) filesHeld |= 2;
    SharedFilePtr* mine = file_of(kind);
    if (!mine || !mine->data || !model.Model::DoSetFile(mine->data.get(), 1, -1)) return 0;
    shadow.ShadowModel::InitCylinder();
    stateIndex = kind == kWaterDropper ? kWaterStateDropper : kWaterStateFalling;
    if (kind == kWaterFragment) {
        classVector = {kOne / 2, kOne / 2, kOne / 2};
        dCcAc_c::Init(&cylinder, this, 0x14000, 0x28000, 0x200004, 0);
        dBgCh_Actr::Setup(&checker, this, 0x1E000, 0x1E000, 0, 0);
    } else if (kind != kWaterDropper) {
        classVector = {kOne, kOne, kOne};
        dCcAc_c::Init(&cylinder, this, 0x28000, 0x50000, 0x204004, 0);
        dBgCh_Actr::Setup(&checker, this, 0x32000, 0x32000, 0, 0);
    }
    bounces = 0;
    phase = 0;
    cooldown = 0;
    start = position;
    if (kind == kWaterFalling || kind == kWaterFragment) {
        gravity = -0x3000;
        terminalVelocity = -0x50000;
    }
    UpdateMatrices();
    return 1;
}

s32 WaterBomb::CleanupResources() {
    const WaterBombFiles f = water_bomb_files();
    if ((filesHeld & 1) && f.bomb) SharedFilePtr::Release(f.bomb);
    if ((filesHeld & 2) && f.fragment) SharedFilePtr::Release(f.fragment);
    filesHeld = 0;
    return 1;
}

// ---- The frame ----

s32 WaterBomb::Behavior() {
    if (cylinder.hitFlags) {
        dActor_c* who = FindWithUniqueId(cylinder.hitOwnerId);
        bool burst = false;
        if (who && who->profileId == kPlayerProfile) {
            reinterpret_cast<Player*>(who)->Hurt(&position, 1, 0xC000, 0, 0, 1);
            burst = kind == kWaterFalling;
        } else if (who && who->profileId == kProfileWalkingBomb) {
            burst = kind == kWaterFalling;
        }
        if (burst) {
            for (u32 e : kSplashEffects) dPa_c::Spawn(e, position.x, position.y, position.z);
            Burst();
            UpdateMatrices();
            dCc_c::ClearHits(&cylinder);
            return 1;
        }
    }
    WaterBomb_row::states::RunState(this);
    if (shouldBeKilled) return 1;
    if (kind == kWaterDropper) {
        if (cooldown) --cooldown;
        return 1;
    }
    Move(nullptr);
    UpdateBgCheck(&checker, 0);
    if (checker.HasContactFlag8()) {
        if (kind == kWaterFalling) Burst();
        else MarkForDestruction();
        return 1;
    }
    UpdateMatrices();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

void WaterBomb::StateDropper() {
    if (cooldown) return;
    Player* p = ClosestPlayer();
    if (!p || Vec3::HorzDist(&position, &p->position) >= kDropRange || p->position.y > position.y) return;
    const fx32 ahead = ((p->horzSpeed / kOne) * 28 + 100) * kOne;
    const u16 yaw = p->motionAngle[1];
    const Vec3 at = {p->position.x + mul(sin_of(yaw), ahead), p->position.y + kDropAbove,
                     p->position.z + mul(cos_of(yaw), ahead)};
    if (auto* made = static_cast<dActor_c*>(Actor::Spawn(kProfileWaterBomb, kWaterFalling, &at, nullptr, area, 0xFFFF)))
        made->horzSpeed = 0;
    cooldown = kDropFrames;
    Sound::PlayBank3(kDropSound, &cameraPosition.x);
}

void WaterBomb::StateFalling() {
    if (kind == kWaterShot) {
        if (position.y >= kTopHeight) MarkForDestruction();
        return;
    }
    if (!checker.IsOnGround()) return;
    if (kind == kWaterFalling) {
        stateIndex = kWaterStateBounce;
        BounceStart();
    } else {
        MarkForDestruction();
    }
}

void WaterBomb::BounceStart() {
    ++bounces;
    squash = classVector.y;
    phase = 0;
    velocity.y = 0;
    horzSpeed = 0;
    squashSpeed = 0x600;
    Sound::PlayBank3(kBounceSound, &cameraPosition.x);
    StateBounce();
}

void WaterBomb::StateBounce() {
    const bool last = bounces >= 3;
    switch (phase) {
        case 0:
            if (ApproachLinear(&squash, last ? 0x100 : 0x300, squashSpeed)) {
                if (last) {
                    Burst();
                    return;
                }
                phase = 1;
            }
            squashSpeed = mul(squashSpeed, 2816);
            break;
        case 1:
            if (ApproachLinear(&squash, kOne, squashSpeed)) {
                Player* p = ClosestPlayer();
                if (!p) {
                    Burst();
                    return;
                }
                phase = 2;
                velocity.y = (bounces + 24) * 2 * kOne;
                horzSpeed = kBounceSpeed;
                motionAngle[1] = u16(Vec3_HorzAngle(&position, &p->position));
            }
            squashSpeed = mul(squashSpeed, 5120);
            break;
        default:
            if (velocity.y > 0) {
                classVector = {0xF00, 0x1200, 0xF00};
            } else {
                stateIndex = kWaterStateFalling;
                classVector = {kOne, kOne, kOne};
            }
            return;
    }
    classVector = {2 * kOne - squash, squash, 2 * kOne - squash};
}

void WaterBomb::Burst() {
    const WaterBombYaws t = water_bomb_fragment_yaws();
    if (!t.yaws || t.count < kWaterBombFragments)
        std::fprintf(stderr, "[water bomb] the fragment yaw table has %u of the %u entries -- the others fly at yaw 0\n",
                     t.yaws ? t.count : 0, kWaterBombFragments);
    for (u32 i = 0; i < kWaterBombFragments; ++i) {
        auto* f = static_cast<dActor_c*>(Actor::Spawn(kProfileWaterBomb, kWaterFragment, &position, nullptr, area, 0xFFFF));
        if (!f) continue;
        f->velocity = {0, kFragmentSpeed, 0};
        f->horzSpeed = kFragmentSpeed;
        f->motionAngle[1] = t.yaws && i < t.count ? t.yaws[i] : 0;
    }
    Sound::PlayBank3(kBurstSound, &cameraPosition.x);
    MarkForDestruction();
}

// ---- Matrices and drawing ----

void WaterBomb::UpdateMatrices() {
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateY(&model.transform, rotation[1]);
    if (kind == kWaterDropper) return;
    shadowMatrix = model.transform;
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, mul(160 * kOne, classVector.x), 0x3E8000, 6);
}

s32 WaterBomb::Render() {
    if (kind == kWaterDropper || !model.data.file) return 1;
    Model::Render(&model, &classVector.x);
    return 1;
}

// ---- The C entries of the class's seat ----

Model* model_member(WaterBomb* self) { return &self->model; }
