// The shell: set-up and clean-up, the frame, the touch of a player, the
// matrix and shadow, the riding effects and drawing.
#include "src/actors/common/tarrak_shell.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/slots.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/shell_services.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/framework/fx_math.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"

SharedFilePtr* tarrak_shell_model_file(u8 file_sel) {
    // Only bit 0 of the selector counts, so 3 picks entry 1. The result is null when the table is
    // not bound.
    SharedFilePtr* files = data_binding<SharedFilePtr>("tarrak_shell.model_files");
    return files ? &files[file_sel & 1] : nullptr;
}

namespace {

// Enters row n of the shell's table (the class's own rows, which its seat
// binds).
s32 enter_row(TarrakShell* s, u32 n) { return TarrakShell_row::states::ChangeState(s, &TarrakShell::State[n]); }

// In 4096ths of a unit: radius 60, height 70, and 40 for the background checker.
constexpr fx32 kBodyRadius = 0x3C000, kBodyHeight = 0x46000, kCheckerSize = 0x28000;
constexpr u32 kBodyFlags = 0x100004, kBodyAttack = 0xA083C0;
// Gravity is -2 units and the falling speed is limited to -50.
constexpr fx32 kGravity = -8192, kTerminal = -0x32000;
constexpr s16 kTouchDelay = 20;
constexpr fx32 kShadowSize = 0x50000;
constexpr u32 kHeldFlag = 0x40000, kCarriedByActor = 0x4000;
constexpr Vec3 kCarrierOffset{0x1E000, -0x1E000, 0x32000};

// Hit flags of the body cylinder.
constexpr u32 kHitKnockAway = 0x10, kHitAttacks = 0x3C0, kHitKnock = 0x380, kHitSmall = 0x40, kHitGrab = 0x1000,
              kHitAnyOther = 0x26FE0;
constexpr u32 kKnockSound = 10, kSmallHitSound = 9;
constexpr fx32 kHurtKnockBack = 0xC000;

// The riding effects.
constexpr fx32 kProbeAbove = 0x32000, kWaterFxAbove = 0x3C000, kSandFxAbove = 0xA000, kDustAbove = 0x1E000;
constexpr u32 kDustFx = 224, kSandFx = 225, kRippleFx = 226, kSplashFx = 227;
constexpr u32 kWaterSoundBase = 242, kSandSound = 258, kSandAttribute = 1, kSandWaterKind = 7;
constexpr u32 kSoundKind = 3;

// The kill surface (lava or water) bit of a floor's attributes.
bool kill_floor(const CLPS& clps) { return clps.GetFlag20() != 0; }

}  // namespace

// ---- Set-up and clean-up ----

s32 TarrakShell::InitResources() {
    fileSel = u8(param & 1);
    // A parameter of 0x11 gives file 1 with carry mode on. Both values steer CheckTouched, where
    // carry mode is looked at before the file.
    carryMode = u8((param >> 4) & 1);
    SharedFilePtr* file = tarrak_shell_model_file(fileSel);
    if (!file) return 0;
    void* data = take_held_file(file, 1, &fileHeld, FileLoad::Model);
    if (!data || !model.Model::DoSetFile(data, 1, 1)) return 0;
    shadow.ShadowModel::InitCylinder();

    dCcAc_c::Init(&bodyCyl, this, kBodyRadius, kBodyHeight, kBodyFlags, kBodyAttack);
    homePos = position;
    gravity = kGravity;
    terminalVelocity = kTerminal;
    // Touches are ignored until this count reaches 0, which takes 20 frames that get as far as the
    // countdown in Behavior.
    delayCounter = kTouchDelay;
    rider = nullptr;
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetSubFlag2();
    enter_row(this, kShellIdle);
    wakeFx = rippleFx = splashFx = dustFx = 0;
    return 1;
}

s32 TarrakShell::CleanupResources() {
    // The file is picked by the same fileSel and given back with the same count and held mark that
    // InitResources took it with.
    give_back_held_file(tarrak_shell_model_file(fileSel), 1, &fileHeld);
    return 1;
}

// ---- The frame ----

s32 TarrakShell::Behavior() {
    // Being knocked away and being held each take over the whole frame: the state tick, the touch
    // test and the movement below are skipped.
    if (StepKnockedAway(&checker, &model.transform, 3)) return 1;
    if (StepHeld(&checker)) {
        // The flight's yaw is stored before the slide row is entered. Clearing inFlight and the
        // thrown flag makes this happen once per throw.
        if (inFlight) {
            // Thrown: it leaves sliding along its flight.
            launchYaw = s16(motionAngle[1]);
            enter_row(this, kShellSlide);
            inFlight = 0;
            actorFlags &= ~kEnemyThrown;
        }
        UpdateMatrix();
        dCc_c::ClearHits(&bodyCyl);
        return 1;
    }

    const u32 row = CurrentRow();
    if (row == kShellIdle) {
        // A timer of 0 means no time limit. A timer of 1 ends the shell on this frame.
        if (idleTimer && --idleTimer == 0) {
            MarkForDestruction();
            return 1;
        }
    } else {
        // Leaving idle cancels the limit for good, so a shell that was ridden does not vanish when
        // it comes to rest.
        idleTimer = 0;
    }
    if (delayCounter > 0) --delayCounter;
    if (!TarrakShell_row::states::TickState(this)) return 1;

    // This has to come before ClearHits at the end of the frame, which wipes the hits it reads.
    CheckTouched();

    if (gravity != 0) {
        Move(nullptr);
        const bool wall = UpdateBgCheck(&checker, 0) != 0;
        // The row is read again because the tick or the touch may have changed it since the start
        // of the frame.
        const u32 now = CurrentRow();
        if (now == kShellSlide && checker.HasContactFlag8()) {
            SpawnSmokePuffAtActor(this);
            MarkForDestruction();
            return 1;
        }
        // Once gravity is 0, later frames skip this whole block, so the idle shell is neither
        // moved nor checked against the background until gravity is set again.
        if (wall && now == kShellIdle) {
            gravity = 0;
            velocity.y = 0;
        }
        // A ridden or carried shell is spared, so it can cross water and lava that would destroy
        // an idle or sliding one.
        if (now != kShellRide && now != kShellCarried && checker.IsOnGround() &&
            kill_floor(checker.sphere.floor.clps)) {
            SpawnSmokePuffAtActor(this);
            MarkForDestruction();
            return 1;
        }
    }
    if (fileSel == 0) UpdateRideEffects();
    UpdateMatrix();
    dCc_c::ClearHits(&bodyCyl);
    // A ridden shell is not registered, so it gathers no new touches from this frame.
    if (CurrentRow() != kShellRide) dCc_c::Register(&bodyCyl);
    return 1;
}

// ---- The touch of a player ----

void TarrakShell::CheckTouched() {
    if (delayCounter != 0) return;
    dActor_c* toucher = FindWithUniqueId(bodyCyl.hitOwnerId);
    if (!toucher || toucher->profileId != kPlayerProfile) return;
    auto* p = reinterpret_cast<Player*>(toucher);
    const u32 hit = bodyCyl.hitFlags;
    const u32 row = CurrentRow();
    // Tested first, so it works for both files, in carry mode and in every row that gets here.
    if (hit & kHitKnockAway) {
        // 45 degrees about x a frame.
        static constexpr s16 kSpin[3] = {0x2000, 0, 0};
        KnockAway(kSpin, toucher);
        return;
    }
    if (carryMode) {
        // The grab bit is tested before TryPickUp, so the player is asked only for an idle shell
        // that was really grabbed. Carry mode ignores the other touches.
        if (row == kShellIdle && (hit & kHitGrab) && p->TryPickUp(this)) {
            rider = p;
            enter_row(this, kShellCarried);
        }
        return;
    }
    if (fileSel) {
        if (hit & kHitAttacks) {
            // kHitAttacks is kHitKnock and kHitSmall together (0x380 and 0x40). A hit with bits of
            // both plays the knock sound only.
            if (hit & kHitKnock) {
                Sound::PlayBank0(kKnockSound, &cameraPosition.x);
            } else if (hit & kHitSmall) {
                Sound::PlayBank0(kSmallHitSound, &cameraPosition.x);
            }
            // An attack sends the shell off the way the player faces. One that already slides
            // makes the sound but keeps its course.
            if (row != kShellSlide) {
                launchYaw = s16(p->rotation[1]);
                enter_row(this, kShellSlide);
            }
        } else if (row == kShellSlide) {
            // Only a touch without an attack bit hurts, so striking a sliding shell costs the
            // player nothing here.
            p->Hurt(&position, 1, kHurtKnockBack, 1, 0, 1);
        }
        return;
    }
    if (row == kShellSlide) {
        p->Hurt(&position, 1, kHurtKnockBack, 1, 0, 1);
        return;
    }
    // The tests run left to right, so the player is asked to ride only if the shell is idle.
    // kHitAnyOther includes the attack bits, so striking the shell does not start a ride.
    if (row == kShellIdle && !(hit & kHitAnyOther) && p->StartShellRide(this) && !rider) {
        rider = p;
        enter_row(this, kShellRide);
    }
}

void TarrakShell::ReleaseRider(dActor_c* shell) {
    // Null and actors of other profiles are ignored.
    if (shell && shell->profileId == kProfileTarrakShell) static_cast<TarrakShell*>(shell)->rider = nullptr;
}

// A block's shell: its idle time, after which it blinks out (255 at most).
void shell_timer_set(dActor_c* shell, u16 frames) {
    if (!shell || shell->profileId != kProfileTarrakShell) return;
    // The timer is one byte: 300 frames become 255 rather than wrapping to 44.
    static_cast<TarrakShell*>(shell)->idleTimer = u8(frames > 0xFF ? 0xFF : frames);
}

// ---- Matrix, shadow and the riding effects ----

void TarrakShell::UpdateMatrix() {
    Matrix4x3& m = model.transform;
    // A holder takes precedence over the rider as the source of the attachment matrix.
    dActor_c* carrier = holder ? holder.get() : static_cast<dActor_c*>(rider.get());
    // If the shell is not carried, has no carrier or gets no attachment matrix, it is placed by
    // its own yaw and position, at an eighth of world scale.
    if (!(actorFlags & kCarriedByActor) || !carrier || !actor_attachment_matrix(carrier, &kCarrierOffset, &m)) {
        Mtx43::LoadRotationY(&m, rotation[1]);
        m.m[3][0] = position.x >> 3;
        m.m[3][1] = position.y >> 3;
        m.m[3][2] = position.z >> 3;
    }
    if (!(actorFlags & kHeldFlag)) dActor_c::UpdateShadow(this, &shadow, &m, kShadowSize, kShadowSize, 15);
}

void TarrakShell::UpdateRideEffects() {
    auto loop = [this](u32 id) {
        // A new sound id starts afresh; the old one is left to end.
        if (id != rideSoundId) {
            rideSound = 0;
            rideSoundId = id;
        }
        rideSound = Sound::PlayLoopingAt(rideSound, kSoundKind, id, &cameraPosition.x, 0);
    };
    // Without a floor from the probe the dust is placed from the shell's own height.
    fx32 base = position.y;
    const Player* p = rider;
    if (CurrentRow() == kShellRide && p && !p->mAirborne) {
        dBgCh_Gnd ground;
        const Vec3 from{position.x, position.y + kProbeAbove, position.z};
        // The probe meets water and lava surfaces too.
        ground.SetFlag2();
        dBgCh_Gnd::SetPos(&ground, &from, this);
        if (dBgCh_Gnd::Check(&ground)) {
            const CLPS& clps = ground.info.clps;
            const fx32 floor = ground.height;
            base = floor;
            const bool water = kill_floor(clps);
            const bool sand = !water && clps.GetField19() == kSandAttribute;
            if (water || (sand && clps.GetField0() == kSandWaterKind)) {
                rippleFx = dPa_c::SpawnOrMove(rippleFx, kRippleFx, position.x, floor + kWaterFxAbove, position.z,
                                              nullptr, nullptr);
                splashFx = dPa_c::SpawnOrMove(splashFx, kSplashFx, position.x, floor + kWaterFxAbove, position.z,
                                              nullptr, nullptr);
                // The surface kind picks the sound: water of kind 2 plays 244, and sand of kind 7
                // plays 249.
                loop(kWaterSoundBase + (water ? clps.GetField0() : kSandWaterKind));
                return;
            }
            if (sand) {
                wakeFx = dPa_c::SpawnOrMove(wakeFx, kSandFx, position.x, floor + kSandFxAbove, position.z, nullptr,
                                            nullptr);
                loop(kSandSound);
                return;
            }
        }
    }
    // Any other floor, no floor, or not ridden: the dust alone.
    rideSound = 0;
    rideSoundId = 0;
    dustFx = dPa_c::SpawnOrMove(dustFx, kDustFx, position.x, base + kDustAbove, position.z, nullptr, nullptr);
    // The handles are dropped, so the next water or sand does not carry on with the old effects.
    wakeFx = rippleFx = splashFx = 0;
}

// ---- Drawing and the slot bodies ----

bool TarrakShell::IsDrawn() const {
    // At 44 the shell is drawn, at 43 not, and so on down. A timer of 0 is even, so a shell
    // without a limit does not blink.
    if (actorFlags & kHeldFlag) return false;
    // The last 44 frames of the idle time: drawn every other frame.
    return !(idleTimer <= 44 && (idleTimer & 1));
}

s32 TarrakShell::Render() {
    if (IsDrawn() && model.data.file) Model::Render(&model, &classVector.x);
    return 1;
}

// The answer depends on the model file alone: 6 for the kind that can be ridden, 5 for the other.
s32 TarrakShell::OnDinnetTryEat(Player*) { return fileSel == 0 ? 6 : 5; }
