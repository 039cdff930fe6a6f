// The diving bat: set-up and clean-up, the frame, its four rows, the hit
// test, the matrices and drawing.
#include "src/actors/enemy/duskflap.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/framework/fx_math.h"
#include "src/player/player.h"

namespace {

// Lengths, speeds and scales are fixed point with 12 fraction bits, so 0x1000 is 1.0: kNotice,
// 0x3E8000, is 1000.0 and kHomeRange, 0x1F4000, is 500.0. Angles are 16-bit, 0x10000 to the full
// turn.
constexpr fx32 kOne = 0x1000;
constexpr fx32 kTerminal = -0xA000, kCylSize = 0x28000, kCheckRadius = 0x28000, kCheckHeight = 0x1E000;
constexpr u32 kCylFlags = 0x200000, kCylAttack = 0x7EFF0;
constexpr fx32 kNotice = 0x3E8000, kChaseRange = 0x5DC000, kHomeRange = 0x1F4000, kSpeed = 0xA000;
constexpr fx32 kDropGravity = -0x1000, kDropTerminal = -0xA000, kHighHome = 0x898000, kAbovePlayer = 0x50000,
               kNoPlayerDrop = 0xC8000;
constexpr fx32 kStompBounce = 0x28000, kHurtKnock = 0xC000;
constexpr fx32 kShadowDrop = 0x18000, kShadowRadius = 0x32000, kShadowDepth = 0x258000;
constexpr u16 kUpsideDown = 0x8000, kDivePitch = 0x100, kChaseTurn = 0x500, kDropSpin = 0x1000;
constexpr u32 kHeld = 0x40000, kFarFromCamera = 0x8, kChaseFlags = 0x10000003, kHangFlags = 3;
constexpr u32 kWingSound = 225, kCrySound = 249, kDefeatSound = 274;
constexpr u32 kIdleFrames = 100;
enum File : u32 { kFlyModel = 0, kHangModel = 1, kFly = 2, kHang = 3 };

// Each call advances the game's shared random word, so adding, dropping or reordering calls
// changes what later users of it draw.
u32 random_word() { return RandomStep(&game_random_word()); }
Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfile ? reinterpret_cast<Player*>(a) : nullptr; }

}  // namespace

// The number is at once the index into kDuskflapFiles and the bit in filesHeld, so the File enum
// and that array must keep the same order.
SharedFilePtr* duskflap_file(u32 n) { return n < 4 ? cave_module_file(kDuskflapFiles[n]) : nullptr; }

// ---- Rows and bodies ----

u32 Duskflap::CurrentRow() const {
    // Gives kBatRows when the table has no rows or stateRow points outside them; that value
    // matches no row, so callers can compare it without a separate check.
    const ActorState* rows = Duskflap_row::states::table.rows;
    const ActorState* row = stateRow;
    return rows && row >= rows && row < rows + kBatRows ? u32(row - rows) : kBatRows;
}

void Duskflap::ChangeRow(u32 row) {
    const ActorState* rows = Duskflap_row::states::table.rows;
    Duskflap_row::states::ChangeState(this, rows ? rows + row : nullptr);
}

// The body switches even when the animation file is not held: only SetAnim is skipped, and the
// speed is written to the body either way.
void Duskflap::UseFlying(fx32 rate) {
    flying = 1;
    if (SharedFilePtr* f = duskflap_file(kFly); f && (filesHeld & (1u << kFly)) && f->data)
        flyBody.ModelAnim::SetAnim(f->data.get(), 0, rate, 0);
    flyBody.anim.speed = rate;
}

void Duskflap::UseHanging(fx32 rate) {
    flying = 0;
    if (SharedFilePtr* f = duskflap_file(kHang); f && (filesHeld & (1u << kHang)) && f->data)
        hangBody.ModelAnim::SetAnim(f->data.get(), 0, rate, 0);
    hangBody.anim.speed = rate;
}

// ---- Set-up and clean-up ----

s32 Duskflap::InitResources() {
    // Both models are tried before either result is tested, and each success sets its own bit. If
    // the flying model loads and the hanging one fails, filesHeld is 1 and CleanupResources gives
    // back file 0 alone.
    SharedFilePtr* fly = duskflap_file(kFlyModel);
    SharedFilePtr* hang = duskflap_file(kHangModel);
    void* fly_data = fly ? SharedFilePtr::LoadBMD(fly) : nullptr;
    if (fly_data) filesHeld |= 1u << kFlyModel;
    void* hang_data = hang ? SharedFilePtr::LoadBMD(hang) : nullptr;
    if (hang_data) filesHeld |= 1u << kHangModel;
    if (!fly_data || !hang_data) return 0;
    if (!flyBody.Model::DoSetFile(fly_data, 1, -1) || !hangBody.Model::DoSetFile(hang_data, 1, -1)) return 0;
    shadow.InitCylinder();
    // A missing animation does not fail the set-up, unlike a missing model; its bit stays clear
    // and UseFlying or UseHanging passes over it.
    for (u32 n : {u32(kFly), u32(kHang)})
        if (SharedFilePtr* f = duskflap_file(n); f && SharedFilePtr::LoadBCA(f)) filesHeld |= u8(1u << n);
    terminalVelocity = kTerminal;
    dCcAc_c::Init(&cylinder, this, kCylSize, kCylSize, kCylFlags, kCylAttack);
    rotation[1] = motionAngle[1];
    rotation[0] = motionAngle[0] = kUpsideDown;
    flying = 0;
    flyBody.anim.speed = hangBody.anim.speed = kOne;
    dBgCh_Actr::Setup(&checker, this, kCheckRadius, kCheckHeight, 0, 0);
    // Home must be stored before the first row starts, since the chase and the return measure
    // their distances from it and the hang puts the bat back exactly there.
    home = position;
    // This host's enemy base keeps no always-check byte: nothing to set.
    ChangeRow(kBatHang);
    return 1;
}

s32 Duskflap::CleanupResources() {
    for (u32 n = 0; n < 4; ++n)
        if ((filesHeld & (1u << n)) && duskflap_file(n)) SharedFilePtr::Release(duskflap_file(n));
    filesHeld = 0;
    return 1;
}

// ---- The frame ----

s32 Duskflap::Behavior() {
    // A held, grabbed or thrown bat runs none of its rows. After a throw the cylinder stays out of
    // the hit tests until throwTimer runs down from 5, so it is first registered on the fifth
    // frame after the release.
    if (StepHeld(&checker)) {
        dCc_c::ClearHits(&cylinder);
        if (inFlight && throwTimer == 0) dCc_c::Register(&cylinder);
        UpdateMatrices();
        return 1;
    }
    // This takes death state 8 only and answers 0 for the others, which RunStateAndMove then
    // handles. The 3 asks for both the coin burst and the removal.
    if (StepDefeat(&checker, &flyBody.transform, 3)) return 1;
    if (deathState) {
        RunStateAndMove(&checker);
        UpdateMatrices();
        return 1;
    }
    // The count drops before the row's tick, so a tick sees the new value: a chase entered with
    // 100 sees 99 first and 0 on its hundredth tick.
    if (Timer()) --Timer();
    Duskflap_row::states::TickState(this);
    if (shouldBeKilled) return 1;
    const u32 row = CurrentRow();
    if (row == kBatChase || row == kBatReturn) {
        const s32 frame = flyBody.anim.frame >> 12;
        if (frame == 3 || frame == 15 || frame == 27) Sound::PlayBank3(kWingSound, &cameraPosition.x);
    }
    // The limit is negative, so this caps the fall. In the drop, gravity of -1.0 a frame reaches
    // the limit of -10.0 ten frames after rest.
    const s32 vy = velocity.y + gravity;
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
    ApplyVelocity(&cylinder);
    UpdateBgCheck(&checker, 0);
    for (int k = 0; k < 3; ++k) rotation[k] = motionAngle[k];
    UpdateMatrices();
    if (flying) {
        // Must come before ClearHits, which wipes the hits gathered since the cylinder was last
        // registered. A bat ended by the test leaves without registering again.
        HitTest();
        if (shouldBeKilled) return 1;
    }
    dCc_c::ClearHits(&cylinder);
    // The player's not-affected byte is its scripted-control byte here.
    if (Player* p = ClosestPlayer(); p && !p->mIsNoControl) dCc_c::Register(&cylinder);
    (flying ? &flyBody.anim : &hangBody.anim)->Advance();
    return 1;
}

s32 Duskflap::EnterChase() {
    Timer() = 100;
    gravity = 0;
    // The whole flag word is replaced, not merged, so any bit set before the chase is lost.
    actorFlags = kChaseFlags;
    UseFlying(2 * kOne);
    // A random heading for the case where no player is found; TickChase overwrites it as soon as
    // there is one.
    aimYaw = s32(random_word());
    return 1;
}

s32 Duskflap::TickChase() {
    if (Player* p = ClosestPlayer()) aimYaw = Vec3_HorzAngle(&position, &p->position);
    StepAngleToward(&motionAngle[1], u16(aimYaw), kChaseTurn);
    StepAngleToward(&motionAngle[0], kDivePitch, kChaseTurn);
    velocity = masklet_forward(kSpeed, motionAngle[1], motionAngle[0]);
    if (Vec3::Dist(&position, &home) > kChaseRange || Timer() == 0) ChangeRow(kBatReturn);
    return 1;
}

s32 Duskflap::EnterReturn() {
    // Only the low 16 bits are used as the yaw, and the shift leaves four of them random, giving
    // 16 headings 22.5 degrees apart. A random word of 0x12345678 gives 0x6000.
    aimYaw = s32((random_word() >> 8) << 12);
    // Between 50 and 81 frames on this heading.
    Timer() = u16(50 + ((random_word() >> 8) & 0x1F));
    Sound::PlayBank3(kCrySound, &cameraPosition.x);
    flyBody.anim.speed = kOne;
    actorFlags &= ~0x1u;
    return 1;
}

s32 Duskflap::TickReturn() {
    const fx32 from_home = Vec3::Dist(&position, &home);
    // Away from home, or on contact, the bat steers home and the timer is held at 20 or more, so
    // no new random heading is drawn until it has been clear of both for about 20 frames.
    if (from_home > kHomeRange || checker.HasContactFlag8()) {
        aimYaw = Vec3_HorzAngle(&position, &home);
        if (Timer() < 20) Timer() = 20;
    }
    if (from_home < kHomeRange && (actorFlags & kFarFromCamera)) {
        // The count is not reset when the condition lapses, so separate stretches add up to the
        // 100 frames.
        if (++idleCount >= kIdleFrames) {
            idleCount = 0;
            actorFlags |= 0x1;
            rotation[0] = motionAngle[0] = kUpsideDown;
            position = home;
            velocity = {0, 0, 0};
            ChangeRow(kBatHang);
            // Leaving here matters: the steps below would turn the pitch away from upside down and
            // give the bat speed again.
            return 1;
        }
    }
    ApproachAngle(&motionAngle[0], 0, 10, 512, 256);
    ApproachAngle(&motionAngle[1], u16(aimYaw), 10, 512, 256);
    // Uses rotation, which Behavior copies from motionAngle only after the tick, so the flight
    // direction trails the turn by one frame.
    velocity = masklet_forward(kSpeed, rotation[1], 0);
    // Entering the same row again draws a fresh heading and time, which makes the bat wander
    // around home.
    if (Timer() == 0) ChangeRow(kBatReturn);
    return 1;
}

s32 Duskflap::EnterHang() {
    actorFlags = kHangFlags;
    UseHanging(kOne);
    return 1;
}

s32 Duskflap::TickHang() {
    if (IsClosestPlayerNear(kNotice >> 12)) {
        Timer() = 20;
        ChangeRow(kBatDrop);
    }
    return 1;
}

s32 Duskflap::EnterDrop() {
    gravity = kDropGravity;
    terminalVelocity = kDropTerminal;
    flying = 0;
    hangBody.anim.speed = 0;
    // An exact match with 2200.0 gives the longer drop of 50 frames.
    Timer() = position.y == kHighHome ? 50 : 25;
    Sound::PlayBank3(kCrySound, &cameraPosition.x);
    return 1;
}

s32 Duskflap::TickDrop() {
    motionAngle[1] = u16(motionAngle[1] + kDropSpin);
    // The player's reference height here is its own height.
    const Player* p = ClosestPlayer();
    // The drop ends 80.0 above the player. Without a player the level lies 200.0 below the bat
    // itself, so the timer ends it.
    const fx32 floor = p ? p->position.y + kAbovePlayer : position.y - kNoPlayerDrop;
    if (Timer() == 0 || position.y < floor) ChangeRow(kBatChase);
    return 1;
}

// ---- The hit test ----

void Duskflap::HitTest() {
    const u32 hits = cylinder.hitFlags;
    dActor_c* hitter = hits ? FindWithUniqueId(cylinder.hitOwnerId) : nullptr;
    if (!hits || !hitter) return;
    auto die = [&](u32 kind) {
        UseFlying(flyBody.anim.speed);
        // The kind must be set first, because RunDeathState does nothing while deathState is 0.
        deathState = kind;
        RunDeathState(hitter, 0);
        Sound::PlayBank3(kDefeatSound, &cameraPosition.x);
    };
    // The first matching test wins, so the order decides mixed hits: flags 0x50 carry both 0x10
    // and 0x40 and knock the bat away instead of launching it.
    if (hits & 0x2400) return die(2);
    if (hits & 0x10) {
        static constexpr s16 kSpin[3] = {s16(0xE000), 0, 0};
        KnockAway(kSpin, hitter);
        Sound::PlayBank3(kDefeatSound, &cameraPosition.x);
        return;
    }
    if (hits & 0x40000) return die(4);
    if (hits & 0x4380) return die(3);
    if (hits & 0x40) return die(2);
    Player* p = as_player(hitter);
    if ((hits & 0x20) || !p) return;
    // The player is airborne, rising and lower than the bat; this is tested before the stomp.
    const bool from_below = p->mAirborne && p->velocity.y > 0 && p->position.y < position.y;
    // The giant form is the player's invincible power.
    if (from_below || p->IsInStateKeepingTarget() || p->mGiantForm == 1) {
        SpawnSmokePuffAtActor(this);
        DestroyForLevelPart(this);
        Sound::PlayBank3(kDefeatSound, &cameraPosition.x);
        SpawnScatteredCoins(this, &position, coinCount + 1, kSpeed, 0);
    } else if (dCc_c::CanHit(this, &cylinder, p, p->mAirborne)) {
        Player_StompBounce(p, kStompBounce);
        die(1);
    } else {
        p->Hurt(&position, 1, kHurtKnock, 1, 0, 1);
        // A bat that has hurt the player breaks off its chase.
        if (CurrentRow() == kBatChase) {
            Timer() = 0;
            ChangeRow(kBatReturn);
        }
    }
}

// ---- Matrices and drawing ----

void Duskflap::UpdateMatrices() {
    Matrix4x3& m = flying ? flyBody.transform : hangBody.transform;
    // Matrices hold positions at an eighth of the actor's scale, hence the shift by 3: 800.0
    // becomes 100.0.
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&m, rotation[0], rotation[1], rotation[2]);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y - kShadowDrop) >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowRadius, kShadowDepth, 15);
}

s32 Duskflap::Render() {
    if (actorFlags & kHeld) return 1;
    if (flying) {
        if (filesHeld & (1u << kFlyModel)) flyBody.ModelAnim::Render(nullptr);
    } else if (filesHeld & (1u << kHangModel)) {
        hangBody.ModelAnim::Render(nullptr);
    }
    return 1;
}

// ---- The state seat ----

StateEntry* const kDuskflapCellEntries[2 * kBatRows] = {
    state_method<&Duskflap::EnterChase>, state_method<&Duskflap::TickChase>,
    state_method<&Duskflap::EnterReturn>, state_method<&Duskflap::TickReturn>,
    state_method<&Duskflap::EnterHang>, state_method<&Duskflap::TickHang>,
    state_method<&Duskflap::EnterDrop>, state_method<&Duskflap::TickDrop>};

void duskflap_state_table_seat(StateTable<ActorState>& table) {
    static ActorState host[kBatRows];
    // The entries are pairs of enter and tick in DuskflapRow order; reordering either one alone
    // would run the wrong routines.
    cave_state_table_seat(table, DataKeyFor<void>("duskflap.states").index, kDuskflapCellEntries, host);
}
