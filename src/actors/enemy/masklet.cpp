// The masked flying shooter: set-up and clean-up, the frame, its four rows,
// the hit test, the matrices and drawing.
#include "src/actors/enemy/masklet.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/actors/enemy/bullet.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

// Runs a flying enemy as a machine of four rows inside a fixed frame order. Behavior deals first
// with being held, then with defeat, and only then ticks the current row, which chooses velocity
// and turns motionAngle. After the tick it applies gravity, bobbing, movement and collision,
// rebuilds the matrices, copies motionAngle into rotation and reads the hits on the cylinder. The
// rows share one timer, counted down before the tick, and the muzzle point that UpdateMatrices
// leaves is where TickShoot spawns its bullets in a later frame.
constexpr fx32 kOne = 0x1000;
constexpr fx32 kTerminal = -0x1E000, kCylRadius = 0x38000, kCylHeight = 0x7E000, kCheckRadius = 0x46000;
constexpr u32 kCylFlags = 0x200000, kCylAttack = 0x7EFF0;
// Distances carry 12 fraction bits: 0x1F4000 is 500.0 and 0x3E8000 is 1000.0. IsClosestPlayerNear
// is given whole units, hence the shift of kNotice by 12 at its calls.
constexpr fx32 kWanderRadius = 0x1F4000, kNotice = 0x3E8000, kBackAway = 0x1F4000;
constexpr fx32 kWanderSpeed = 0xA000, kBackSpeed = -0x1000, kBulletSpeed = 0x1E000;
constexpr fx32 kHover = 0xB4000, kBob = 0x46000, kClimb = 0x3000;
constexpr fx32 kBumpRise = 0x32000, kBumpGravity = -0x5000, kStompBounce = 0x28000, kHurtKnock = 0xC000;
constexpr fx32 kMuzzleDrop = 0xA000, kShadowDrop = 0x18000, kShadowRadius = 0x64000, kShadowDepth = 0x258000;
constexpr u16 kUpright = 0xC000;
constexpr u32 kHeld = 0x40000;
// The hit sound is given no kind: it plays as kind 3, as the shot does.
constexpr u32 kShotSound = 251, kHitSound = 286;
constexpr u16 kNoSlot = 0xFFFF;
enum File : u32 { kBody = 0, kSpare = 1, kFly = 2, kShoot = 3 };

// Adds half a unit before the shift, so the result rounds to nearest: 3 times 0x800 gives 2, where
// a bare shift would give 1. The 64-bit product keeps large factors from overflowing.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
u32 random_word() { return RandomStep(&game_random_word()); }
Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfile ? reinterpret_cast<Player*>(a) : nullptr; }
bool rising_into(const Player* p, const dActor_c* a) {
    return p->mAirborne && p->velocity.y > 0 && p->position.y < a->position.y;
}

// The muzzle joint's index as the cartridge's model gives it
// (masklet.muzzle_joint), bounded by the model's bones: -1 without one, or
// (with one line) for one past the bones.
s16 muzzle_joint(const ModelAnim& body) {
    const u32* joint = data_binding<const u32>("masklet.muzzle_joint");
    const auto* header = reinterpret_cast<const BmdHeader*>(body.data.file.get());
    if (!joint || !header) return -1;
    // The second bound protects the s16 result: a larger index would turn negative and read as no
    // joint.
    if (*joint >= header->bone_count || *joint > 0x7FFF) {
        std::fprintf(stderr, "[masklet] the muzzle joint %u is past the model's %u bones: bullets leave from the mask's centre\n",
                     *joint, header->bone_count);
        return -1;
    }
    return s16(*joint);
}

}  // namespace

SharedFilePtr* masklet_file(u32 n) { return n < 4 ? cave_module_file(kMaskletFiles[n]) : nullptr; }

Vec3 masklet_forward(fx32 speed, u16 yaw, u16 pitch) {
    // The pitch's cosine shortens the level part before the yaw splits it into x and z, so the
    // total length stays at the given speed. At pitch 0 the full speed is level and y is 0.
    const fx32 flat = mul(cos_of(pitch), speed);
    return {mul(sin_of(yaw), flat), -mul(sin_of(pitch), speed), mul(cos_of(yaw), flat)};
}

// ---- Rows ----

u32 daYurei_Bokur_c::CurrentRow() const {
    const ActorState* rows = daYurei_Bokur_c_row::states::table.rows;
    const ActorState* row = stateRow;
    // A null pointer or one outside the table gives kMaskletRows, which equals no real row, so the
    // comparisons in Behavior simply fail.
    return rows && row >= rows && row < rows + kMaskletRows ? u32(row - rows) : kMaskletRows;
}

void daYurei_Bokur_c::ChangeRow(u32 row) {
    const ActorState* rows = daYurei_Bokur_c_row::states::table.rows;
    daYurei_Bokur_c_row::states::ChangeState(this, rows ? rows + row : nullptr);
}

void daYurei_Bokur_c::PlayAnim(u32 which, u32 mode) {
    SharedFilePtr* f = masklet_file(which);
    // An animation that was not loaded is skipped and the present one goes on, which is why
    // InitResources can do without either animation file.
    if (!(filesHeld & (1u << which)) || !f || !f->data) return;
    body.ModelAnim::SetAnim(f->data.get(), mode, kOne, 0);
}

// ---- Set-up and clean-up ----

s32 daYurei_Bokur_c::InitResources() {
    SharedFilePtr* model = masklet_file(kBody);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    // The bit is set before the model is built, so CleanupResources gives the file back even when
    // the next step fails.
    filesHeld |= 1u << kBody;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    muzzleJoint = muzzle_joint(body);
    if (SharedFilePtr* f = masklet_file(kSpare); f && SharedFilePtr::LoadBMD(f)) filesHeld |= 1u << kSpare;
    shadow.InitCylinder();
    for (u32 n : {u32(kFly), u32(kShoot)})
        if (SharedFilePtr* f = masklet_file(n); f && SharedFilePtr::LoadBCA(f)) filesHeld |= u8(1u << n);
    terminalVelocity = kTerminal;
    dCcAc_c::Init(&cylinder, this, kCylRadius, kCylHeight, kCylFlags, kCylAttack);
    rotation[1] = motionAngle[1];
    dBgCh_Actr::Setup(&checker, this, kCheckRadius, 0, 0, 0);
    home = position;
    coinCount = 1;  // two coins on defeat
    // This host's enemy base keeps no always-check byte: nothing to set.
    body.anim.speed = kOne;
    // The row is chosen last because EnterWander needs the fly animation's held bit, and
    // TickWander measures from home.
    ChangeRow(kMaskletWander);
    return 1;
}

s32 daYurei_Bokur_c::CleanupResources() {
    for (u32 n : {u32(kSpare), u32(kBody), u32(kFly), u32(kShoot)})
        if ((filesHeld & (1u << n)) && masklet_file(n)) SharedFilePtr::Release(masklet_file(n));
    filesHeld = 0;
    return 1;
}

// ---- The frame ----

s32 daYurei_Bokur_c::Behavior() {
    if (StepHeld(&checker)) {
        dCc_c::ClearHits(&cylinder);
        if (inFlight && throwTimer == 0) dCc_c::Register(&cylinder);
        UpdateMatrices();
        // Home follows the actor while it is held, so it later wanders around the place where it
        // was let go and not where it started.
        home = position;
        ChangeRow(kMaskletWander);
        return 1;
    }
    if (StepDefeat(&checker, &body.transform, 3)) return 1;
    if (deathState) {
        // 0xC000 is three quarters of a turn, the same as a quarter turn back, so the dying enemy
        // tips over while its death state moves it.
        ApproachAngle(&rotation[0], kUpright, 10, 512, 256);
        RunStateAndMove(&checker);
        UpdateMatrices();
        return 1;
    }
    if (Timer()) --Timer();
    daYurei_Bokur_c_row::states::TickState(this);
    // The tick may have destroyed the actor, as TickBumped does through DefeatByTouch; nothing
    // after this may move or register it.
    if (shouldBeKilled) return 1;

    // Falling speed is negative, so the limit is a lower bound: -28.0 with gravity -5.0 would be
    // -33.0 and is kept at -30.0.
    const s32 vy = velocity.y + gravity;
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
    if (CurrentRow() != kMaskletShoot) {
        bobPhase = u16(bobPhase + 512);
        // One bob takes 128 frames (65536 / 512) and moves the target between 110.0 and 250.0
        // above home. The height follows it by at most 3.0 a frame; while shooting, the phase and
        // height both rest.
        const fx32 target = home.y + kHover + mul(sin_of(bobPhase), kBob);
        ApproachLinear(&position.y, target, kClimb);
    }
    ApplyVelocity(&cylinder);
    UpdateBgCheck(&checker, 0);
    UpdateMatrices();
    // TickBumped turns rotation directly, so copying motionAngle over it would undo the tilt.
    // Skipping the hit test also keeps a flipped enemy from being hit again before its timer ends.
    if (CurrentRow() != kMaskletBumped) {
        for (int k = 0; k < 3; ++k) rotation[k] = motionAngle[k];
        HitTest();
        if (shouldBeKilled) return 1;
    }
    // HitTest must have read the hits before this line; the cylinder then starts empty for the
    // next round of collision.
    dCc_c::ClearHits(&cylinder);
    // The player's not-affected byte is its scripted-control byte here.
    if (Player* p = ClosestPlayer(); p && !p->mIsNoControl) dCc_c::Register(&cylinder);
    body.anim.Advance();
    return 1;
}

s32 daYurei_Bokur_c::EnterShoot() {
    shots = 0;
    PlayAnim(kShoot, kAnimHold);
    body.anim.speed = kOne;
    // A zero timer lets the first bullet leave as soon as the animation reaches its firing frame.
    Timer() = 0;
    return 1;
}

s32 daYurei_Bokur_c::TickShoot() {
    if (Player* p = ClosestPlayer()) {
        aimYaw = Vec3_HorzAngle(&position, &p->position);
        ApproachAngleClamped(&motionAngle[1], u16(aimYaw), 1, 1280);
        // 0xEFFF lies just below frame 15.0. A shot sets the timer to 4, so at normal speed
        // bullets leave at frames 15, 19 and 23 if the animation runs that long. A failed spawn
        // changes neither count nor timer and is tried again next frame.
        if (body.anim.frame > 0xEFFF && Timer() == 0 && shots < kMaskletVolley) {
            if (fBase_c* f = Actor::Spawn(kProfileBullet, 1, &muzzle, nullptr, area, kNoSlot)) {
                Sound::PlayBank3(kShotSound, &cameraPosition.x);
                static_cast<dActor_c*>(f)->velocity = masklet_forward(kBulletSpeed, rotation[1], rotation[0]);
                ++shots;
                Timer() = 4;
            }
        }
    }
    if (body.anim.IsAtEnd()) {
        if (IsClosestPlayerNear(kNotice >> 12)) {
            // EnterAim leaves the timer and the animation alone, so both are set here: 50 frames
            // of aiming after a volley, against 20 when coming from wandering.
            Timer() = 50;
            PlayAnim(kFly, 0);
            ChangeRow(kMaskletAim);
        } else {
            Timer() = 0;
            ChangeRow(kMaskletWander);
        }
    }
    return 1;
}

s32 daYurei_Bokur_c::EnterBumped() {
    // The rise starts at 50.0 and loses 5.0 a frame, so the ten-frame timer runs out near the top,
    // where TickBumped defeats the enemy.
    velocity = {0, kBumpRise, 0};
    gravity = kBumpGravity;
    Timer() = 10;
    actorFlags = 0;
    return 1;
}

s32 daYurei_Bokur_c::TickBumped() {
    ApproachAngle(&rotation[0], kUpright, 10, 512, 256);
    // Turns up to 512 further on top of the eased turn above, so the flip is quicker than the one
    // in the dying frame.
    StepAngleToward(&rotation[0], kUpright, 512);
    if (Timer() == 0) DefeatByTouch();
    return 1;
}

s32 daYurei_Bokur_c::EnterWander() {
    // Only the low 16 bits count as a heading, and the low 12 of those are 0, so there are 16
    // directions. A random word of 0x12345 gives 0x123000, used as 0x3000, or 67.5 degrees.
    aimYaw = s32((random_word() & ~0xFFu) << 4);
    // Five random bits add 0 to 31, so a heading lasts 50 to 81 frames.
    Timer() = u16(50 + ((random_word() >> 8) & 0x1F));
    PlayAnim(kFly, 0);
    return 1;
}

s32 daYurei_Bokur_c::TickWander() {
    // Too far out, or on this contact, it heads home. Keeping at least 20 frames on the timer
    // stops a new random heading from replacing the way back too soon.
    if (Vec3::Dist(&position, &home) > kWanderRadius || checker.HasContactFlag8()) {
        aimYaw = Vec3_HorzAngle(&position, &home);
        if (Timer() < 20) Timer() = 20;
    }
    ApproachAngle(&motionAngle[1], u16(aimYaw), 10, 512, 256);
    // Levels out the pitch left over from aiming; the velocity below is level too, since
    // Behavior's bobbing governs the height.
    ApproachAngleClamped(&motionAngle[0], 0, 1, 1280);
    velocity = masklet_forward(kWanderSpeed, motionAngle[1], 0);
    if (Timer() == 0) {
        // Choosing the same row again is deliberate: EnterWander draws the next heading and
        // duration.
        ChangeRow(kMaskletWander);
    } else if (IsClosestPlayerNear(kNotice >> 12)) {
        Timer() = 20;
        ChangeRow(kMaskletAim);
    }
    return 1;
}

s32 daYurei_Bokur_c::EnterAim() {
    velocity = {0, 0, 0};
    return 1;
}

s32 daYurei_Bokur_c::TickAim() {
    u16 pitch = 0;
    if (Player* p = ClosestPlayer()) {
        aimYaw = Vec3_HorzAngle(&position, &p->position);
        pitch = u16(Vec3_VertAngle(&position, &p->position));
        velocity = Vec3::Dist(&position, &p->position) < kBackAway ? masklet_forward(kBackSpeed, rotation[1], 0)
                                                                     : Vec3{0, 0, 0};
    } else {
        // Without a player the aiming ends at once. The shooting row then fires nothing and moves
        // on when its animation ends.
        Timer() = 0;
    }
    ApproachAngleClamped(&motionAngle[1], u16(aimYaw), 1, 1280);
    ApproachAngleClamped(&motionAngle[0], pitch, 1, 1280);
    if (Timer() == 0) ChangeRow(kMaskletShoot);
    return 1;
}

// ---- The hit test ----

void daYurei_Bokur_c::HitTest() {
    const u32 hits = cylinder.hitFlags;
    dActor_c* hitter = hits ? FindWithUniqueId(cylinder.hitOwnerId) : nullptr;
    // A hit whose owner can no longer be found is dropped, since the death states and the
    // knock-away need the hitter.
    if (!hits || !hitter) return;
    auto die = [&](u32 kind) {
        deathState = kind;
        RunDeathState(hitter, 0);
        Sound::PlayBank3(kHitSound, &cameraPosition.x);
    };
    Player* p = as_player(hitter);
    // The first matching test wins, so the order ranks the hits: flags 0x40020 give death kind 4,
    // not the kind 1 of bit 0x20. The attack bits come before the bump from below, and plain
    // contact comes last.
    if (hits & 0x40000) return die(4);
    if (hits & (0x2400 | 0x40)) return die(2);
    if (hits & 0x4380) return die(3);
    if (hits & 0x20) return die(1);
    if (p && rising_into(p, this)) {
        Sound::PlayBank3(kHitSound, &cameraPosition.x);
        ChangeRow(kMaskletBumped);
        return;
    }
    if (hits & 0x10) {
        static constexpr s16 kSpin[3] = {s16(0xE000), 0, 0};
        KnockAway(kSpin, hitter);
        Sound::PlayBank3(kHitSound, &cameraPosition.x);
        return;
    }
    if (!p) return;
    // The giant form is the player's invincible power.
    if (p->mGiantForm == 1 || p->IsInStateKeepingTarget()) {
        DefeatByTouch();
    } else if (dCc_c::CanHit(this, &cylinder, p, p->mAirborne)) {
        Player_StompBounce(p, kStompBounce);
        die(1);
    } else {
        p->Hurt(&position, 2, kHurtKnock, 1, 0, 1);
    }
}

// Defeats the enemy without a death state: puff, coins and removal happen in one call. Callers
// must stop their frame afterwards, which Behavior does by testing shouldBeKilled.
void daYurei_Bokur_c::DefeatByTouch() {
    SpawnSmokePuffAtActor(this);
    SpawnScatteredCoins(this, &position, coinCount + 1, kWanderSpeed, 0);
    DestroyForLevelPart(this);
    Sound::PlayBank3(kHitSound, &cameraPosition.x);
}

// ---- Matrices, drawing and the slots ----

void daYurei_Bokur_c::UpdateMatrices() {
    Matrix4x3& m = body.transform;
    // Matrix translations hold an eighth of the world value, so positions shift down by 3 going
    // in, and the joint's shifts up by 3 coming out.
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&m, rotation[0], rotation[1], rotation[2]);
    // The joint matrices may not exist yet, or the joint may be unknown (-1); the muzzle then
    // falls back to the enemy's own position. Both ways lower it by 10.0.
    if (muzzleJoint >= 0 && body.data.matrices) {
        const Matrix4x3& j = body.data.matrices.get()[muzzleJoint];
        muzzle = {j.m[3][0] << 3, (j.m[3][1] << 3) - kMuzzleDrop, j.m[3][2] << 3};
    } else {
        muzzle = {position.x, position.y - kMuzzleDrop, position.z};
    }
    // The shadow keeps the body's rotation but takes its own origin, 24.0 below the enemy.
    shadowMatrix = m;
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = (position.y - kShadowDrop) >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowRadius, kShadowDepth, 15);
}

s32 daYurei_Bokur_c::Render() {
    if (!(actorFlags & kHeld) && (filesHeld & 1)) body.ModelAnim::Render(nullptr);
    return 1;
}

s32 masklet_turn_into_egg(void* self, Player* eater) {
    auto* enemy = static_cast<dEnemyBase_c*>(self);
    // The reward is spawned first, while the enemy still stands in the level to give its place.
    dActor_c::SpawnRewardAbove(enemy, eater, enemy->coinCount + 1, 0);
    dActor_c::DestroyForLevelPart(enemy);
    return 0;
}

// ---- The state seat ----

StateEntry* const kMaskletCellEntries[2 * kMaskletRows] = {
    state_method<&daYurei_Bokur_c::EnterShoot>,  state_method<&daYurei_Bokur_c::TickShoot>,
    state_method<&daYurei_Bokur_c::EnterBumped>, state_method<&daYurei_Bokur_c::TickBumped>,
    state_method<&daYurei_Bokur_c::EnterWander>, state_method<&daYurei_Bokur_c::TickWander>,
    state_method<&daYurei_Bokur_c::EnterAim>,    state_method<&daYurei_Bokur_c::TickAim>};

void masklet_state_table_seat(StateTable<ActorState>& table) {
    // Static, because the state table may go on pointing at these rows after this call returns.
    static ActorState host[kMaskletRows];
    cave_state_table_seat(table, DataKeyFor<void>("masklet.states").index, kMaskletCellEntries, host);
}
