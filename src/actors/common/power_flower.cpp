// The power flower: set-up and clean-up, the frame, its three rows, the touch
// of a player, the shadow and drawing, and the check of its state halves.
#include "src/actors/common/power_flower.h"

#include <cstdio>
#include <cstdlib>

#include "hal/cartridge/load_file.h"
#include "hosting/entries/special_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/power_flower_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/camera/camera_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

// Drives a pickup through a three-row state machine: pop, squash, stand. InitResources picks the
// first row; Behavior then ticks the current row each frame, tests for a touch, rebuilds the
// matrix both models share and registers the hit cylinder anew. Landing hands row 0 over to row 1,
// and the end of the squash hands over to row 2, where the life timer runs down. All flowers share
// the static rows, so power_flower_state_seat has to fill them before the first ChangeState.
ActorStateEx PowerFlower::State[kPowerFlowerRows];

SharedFilePtr* power_flower_model_file(u32 which) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("power_flower.model_files");
    return files && which < 2 ? &files[which] : nullptr;
}

namespace {

constexpr fx32 kOne = 4096, kScale = 4000;
constexpr fx32 kPopGravity = -1640, kPopTerminal = -0xF000, kPopRise = 0xD000;
constexpr fx32 kRadius = 0x32000, kHeight = 0x64000, kCheckerSize = 0x3C000, kProbeAbove = 0x14000;
constexpr u32 kCylinderFlags = 0x800002, kAttack = 0x8000;
constexpr u8 kLife = 180, kTouchedLife = 100, kSquashFrames = 27;
constexpr u32 kPopSound = 124, kSquashSound = 125;
constexpr u32 kPopFx = 259, kSquashFx = 258, kStandFx = 260;
constexpr fx32 kFxAbove = 0x82000, kKillFloorNear = 0x64000;
constexpr u32 kHeld = 0x40000, kGrabbed = 0x20000, kKeepAlive = 0x60000;
constexpr u16 kProfileHeldBlocker = 267, kProfileHeldNoPower3 = 268;
constexpr fx32 kShadowStand = 0x78000, kShadowPop = 0x64000, kShadowMin = 0x3C000, kShadowDepth = 0x3C000;

// The product is formed in 64 bits so that it can't overflow, and half a unit is added before the
// shift to round it: 4000 times 4090 is 16360000, which gives 3994.
fx32 mul12(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

bool holds(const Player* p, u16 profile) {
    const dActor_c* held = p->mHeldObj;
    return held && held->profileId == profile;
}

}  // namespace

// ---- Set-up and clean-up ----

s32 PowerFlower::InitResources() {
    Model* models[2] = {&bud, &flower};
    for (u32 i = 0; i < 2; ++i) {
        SharedFilePtr* file = power_flower_model_file(i);
        if (!file) return 0;
        // The file's bit in filesHeld is 1 for the bud and 2 for the flower. CleanupResources
        // releases only files whose bit is set, so after a partial set-up it gives back just what
        // was taken.
        void* data = take_held_file(file, u8(1u << i), &filesHeld, FileLoad::Model);
        if (!data || !models[i]->Model::DoSetFile(data, 1, 1)) return 0;
    }
    shadow.ShadowModel::InitCylinder();
    gravity = kPopGravity;
    terminalVelocity = kPopTerminal;
    classVector = {kScale, kScale, kScale};
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, kAttack);
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetSubFlag2();
    dBgCh_Gnd ground;
    const Vec3 from{position.x, position.y + kProbeAbove, position.z};
    dBgCh_Gnd::SetPos(&ground, &from, this);
    // Without a floor below, floorY becomes the probe's own start, 20.0 above the flower. TickPop
    // and UpdateShadow both measure height from floorY, so it needs a value either way.
    floorY = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
    lifeTimer = kLife;
    if (param == kFlowerStanding) {
        // The standing flower is there only for its own character.
        const Player* closest = ClosestPlayer();
        if (!closest || closest->param != 1 || SaveData::IsCharacterBitSet()) return 0;
    }
    PowerFlower_row::states::ChangeState(this, param == kFlowerStanding ? 2 : 0);
    // A quarter turn, which lasts only for a flower that starts standing: one that pops spins its
    // yaw and EnterSquash then replaces it with the camera's.
    rotation[1] = u16(rotation[1] - 0x4000);
    return 1;
}

s32 PowerFlower::CleanupResources() {
    for (u32 i = 0; i < 2; ++i)
        if (filesHeld & (1u << i))
            if (SharedFilePtr* file = power_flower_model_file(i)) SharedFilePtr::Release(file);
    filesHeld = 0;
    return 1;
}

// ---- The frame ----

s32 PowerFlower::Behavior() {
    // A held flower skips the whole frame: no row tick, no touch test, no cylinder registration,
    // and its life timer stands still.
    if (actorFlags & kHeld) return 1;
    // The scale is set afresh before the row ticks, so a squash distortion lasts one frame unless
    // TickSquash writes it again.
    classVector = {kScale, kScale, kScale};
    PowerFlower_row::states::TickState(this);
    // This has to come before ClearHits below, since it reads the owner id of the hit the cylinder
    // took after its last registration.
    CheckTouched();
    Mtx43::LoadRotationY(&bud.transform, rotation[1]);
    bud.transform.m[3][0] = position.x >> 3;
    bud.transform.m[3][1] = position.y >> 3;
    bud.transform.m[3][2] = position.z >> 3;
    flower.transform = bud.transform;
    UpdateShadow();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    if (SaveData::IsCharacterBitSet()) {
        SpawnSmokePuffAtActor(this);
        MarkForDestruction();
    }
    return 1;
}

void PowerFlower::CheckTouched() {
    dActor_c* toucher = FindWithUniqueId(cylinder.hitOwnerId);
    if (!toucher || toucher->profileId != kPlayerProfile) return;
    auto* p = reinterpret_cast<Player*>(toucher);
    if (p->IsChangingCharacter() || holds(p, kProfileHeldBlocker)) return;
    // While grabbed, a touch gives no power and only puts the timer back to 100 frames, so the
    // flower isn't consumed.
    if (actorFlags & kGrabbed) {
        lifeTimer = kTouchedLife;
        return;
    }
    switch (p->param) {
        case 0:
            if (param == 1) {
                Player_SetFlag(p, 1);
            } else {
                Player_GivePowerOfCharacter(p, 0);
            }
            break;
        case 1:
        case 2:
            Player_GivePowerOfCharacter(p, p->param);
            break;
        case 3:
            // Returning here skips MarkForDestruction, so the flower stays and can be touched
            // again later.
            if (holds(p, kProfileHeldNoPower3)) return;
            Player_GivePowerOfCharacter(p, 3);
            break;
        default:
            return;
    }
    MarkForDestruction();
}

// ---- The rows ----

s32 PowerFlower::EnterPop() {
    Sound::PlayBank3(kPopSound, &cameraPosition.x);
    // A zero handle makes the first tick start a new effect; later ticks pass back the handle they
    // were given, to move that same effect.
    fxHandle = 0;
    gravity = kPopGravity;
    terminalVelocity = kPopTerminal;
    velocity.y = kPopRise;
    return 1;
}

s32 PowerFlower::TickPop() {
    fxHandle = dPa_c::SpawnOrMove(fxHandle, kPopFx, position.x, position.y, position.z, nullptr, nullptr);
    const fx32 vy = velocity.y < 0 ? -velocity.y : velocity.y;
    // The spin grows with vertical speed: at the launch speed of 13.0 it is 592 + 13 * 288 = 4336
    // angle units a frame, and near the top it falls to about 592. The next line turns it the
    // other way once the flower stops rising.
    const u16 turn = u16(592 + s32((s64(vy) * 0x120) / kOne));
    rotation[1] = u16(velocity.y > 0 ? rotation[1] + turn : rotation[1] - turn);
    checker.radius = checker.height = kCheckerSize;
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    if (checker.IsOnGround() && checker.sphere.floor.clps.GetFlag20()) {
        // A lava or water floor: let through near the floor it came from,
        // else the flower is lost.
        const fx32 d = position.y - floorY;
        // The band is 100.0 either way around floorY, limits included.
        if (d <= kKillFloorNear && d >= -kKillFloorNear) {
            checker.ClearSubFlag2();
        } else {
            SpawnSmokePuffAtActor(this);
            MarkForDestruction();
            return 1;
        }
    }
    if (checker.state & kActrOnGround) {
        velocity.y = 0;
        PowerFlower_row::states::ChangeState(this, 1);
    }
    return 1;
}

s32 PowerFlower::EnterSquash() {
    dPa_c::Spawn(kSquashFx, position.x, position.y + kFxAbove, position.z);
    Sound::PlayBank3(kSquashSound, &cameraPosition.x);
    rotation[1] = game_camera_angle();
    squashTimer = kSquashFrames;
    return 1;
}

s32 PowerFlower::TickSquash() {
    DecIfAbove0_Byte(&squashTimer);
    if (squashTimer > 0) {
        // The timer is decremented first, so the wobble runs for 26 ticks, with this factor going
        // from 26/28 down to 1/28 to fade the swing out.
        const fx32 a = FxDiv(fx32(squashTimer) * kOne, 28 * kOne);
        const fx32 swing = mul12(0x332, a);
        // Height follows the cosine and width the sine, a quarter cycle apart, so one is at its
        // peak while the other is near its rest size. A phase step of 0x2000 makes a full cycle
        // every 8 frames. On the first tick the swing is 759, so a cosine of 4096 stretches y from
        // 4000 to 4735.
        classVector.y = mul12(kScale, 0xFFA + mul12(swing, cos_of(squashPhase)));
        classVector.x = mul12(kScale, 0xFFA + mul12(swing, sin_of(squashPhase)));
        squashPhase = u16(squashPhase + 0x2000);
        return 1;
    }
    // Behavior has already put classVector.y back to kScale this frame, so the approach starts at
    // its target.
    if (ApproachLinear(&classVector.y, kScale, 409)) PowerFlower_row::states::ChangeState(this, 2);
    return 1;
}

s32 PowerFlower::EnterStand() {
    // Drops the pop effect's handle, so that TickStand starts its own effect instead of passing on
    // one that belongs to another effect number.
    fxHandle = 0;
    return 1;
}

s32 PowerFlower::TickStand() {
    if (param != kFlowerStanding) {
        DecIfAbove0_Byte(&lifeTimer);
        // The timer may sit at 0 while the flower is held or grabbed; it is removed on the first
        // tick in this row after both flags are clear. The pop and squash rows don't use up any of
        // the 180 frames.
        if (lifeTimer == 0 && !(actorFlags & kKeepAlive)) {
            MarkForDestruction();
            return 1;
        }
    }
    fxHandle =
        dPa_c::SpawnOrMove(fxHandle, kStandFx, position.x, position.y + kFxAbove, position.z, nullptr, nullptr);
    return 1;
}

// ---- Drawing ----

bool PowerFlower::IsDrawn() const {
    if (actorFlags & kHeld) return false;
    // At 44 it is drawn, at 43 hidden, and so on. Zero counts as even, so a flower kept alive with
    // its time used up stays visible.
    return !(lifeTimer <= 44 && (lifeTimer & 1));
}

s32 PowerFlower::Render() {
    if (!IsDrawn()) return 1;
    Model* m = stateIndex == 0 ? &bud : &flower;
    if (m->data.file) Model::Render(m, &classVector.x);
    return 1;
}

void PowerFlower::UpdateShadow() {
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
    fx32 size = kShadowStand;
    if (stateIndex == 0) {
        // The shadow shrinks with height over floorY: at 100.0 up it is 100.0 - 9.375 = 90.625,
        // and from about 426.7 up it stays at the 60.0 minimum. Heights under 1.0, negative ones
        // too, count as 1.0.
        fx32 h = position.y - floorY;
        if (h < kOne) h = kOne;
        size = kShadowPop - fx32((s64(h) * 0x180) / kOne);
        if (size < kShadowMin) size = kShadowMin;
    }
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, size, kShadowDepth, 15);
}

s32 PowerFlower::OnDinnetTryEat(Player*) { return 5; }

// ---- The state table ----

namespace {

StateEntry* const kHost[kPowerFlowerRows][2] = {
    {state_forward<&PowerFlower::EnterPop>, state_forward<&PowerFlower::TickPop>},
    {state_forward<&PowerFlower::EnterSquash>, state_forward<&PowerFlower::TickSquash>},
    {state_forward<&PowerFlower::EnterStand>, state_forward<&PowerFlower::TickStand>},
};
u32 word_of(StateEntry* fn) { return p32_narrow(reinterpret_cast<const void*>(fn)); }

}  // namespace

void power_flower_state_seat(StateTable<ActorStateEx>& table) {
    // Seating twice must not happen: the loop below overwrites the very words it compares, so a
    // second pass over the game data's rows would find host words and abort.
    if (table.rows) return;
    ActorStateEx* rows = PowerFlower::State;
    // The module's three rows and the cartridge's routine of each of their six
    // halves (row 0 enter, row 0 tick, ... row 2 tick), when the game data
    // gives both; else the class's own rows.
    ActorStateEx* image = data_binding<ActorStateEx>("power_flower.state_rows");
    const u32* rom_words = data_binding<const u32>("power_flower.state_rom_words");
    if (image && rom_words) rows = image;
    for (u32 i = 0; i < 2 * kPowerFlowerRows; ++i) {
        const u32 row = i / 2, half = i % 2;
        // Index i runs through the halves in pairs: i = 3 is row 1, half 1, the squash tick.
        StateMemberFn& cell = half ? rows[row].main : rows[row].init;
        const u32 host = word_of(kHost[row][half]);
        if (rows != PowerFlower::State) {
            const u32 rom = rom_words[i];
            // Each half is checked before it is replaced. A mismatch stops the program, as the
            // rows would then not be the ones these host routines stand for.
            if (cell.function != rom || cell.adjustment != 0) {
                std::fprintf(stderr,
                             "FATAL: PushBlock state %u/%u: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
                             row, half, cell.function, cell.adjustment, rom);
                std::fflush(stderr);
                std::abort();
            }
        }
        cell = {host, 0};
    }
    state_table_bind(table, rows);
}
