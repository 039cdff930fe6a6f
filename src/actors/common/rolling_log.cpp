/*
 * Moves a log that rolls under its rider and is drawn back toward a resting speed when left alone.
 * OnRide, the mesh's touch callback, records the rider and sets pushed; the next Step turns that
 * into a roll speed, derives the forward speed from it, moves, and undoes the move if the log
 * strays from its rest point. Step clears pushed at its end, so a rider has to touch the log again
 * before each step.
 */
#include "src/actors/common/rolling_log.h"

#include <cstdint>

#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player.h"

namespace {

constexpr u16 kProfilePlayer = 191;
constexpr fx32 kOne = 4096;
constexpr fx32 kGiantTest = -5376;
constexpr s16 kRollStep = 16, kRollMax = 512;
constexpr fx32 kAtRest = 0x2000;  // closer than 2.0
constexpr u8 kNudgeFrames = 120, kPutBackNudge = 10;
constexpr s32 kQuarterTurn = 0x4000, kHalfTurn = 0x8000, kNearlyHalf = 0x7F00, kNearlyNone = 0x100;
constexpr u16 kSoundWindow = 0x210, kSoundEvery = 0x1FFF, kThumpFrames = 14;
constexpr u32 kThumpSound = 37, kKnockSound = 30;

void* word(fx32 v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

// The roll left alone: a nudge decays it toward 0, then it returns to its
// resting speed.
void settle(RollingLog* l) {
    // While the nudge lasts, 40 goes to 24 and then straight to 0, as 8 lies within one step of
    // it. Afterwards the pull is toward 256: 230 becomes 246, which is within a step and is set to
    // 256.
    if (DecIfAbove0_Byte(&l->nudgeTimer) > 0) {
        l->rollSpeed = s16(l->rollSpeed <= 0 ? l->rollSpeed + kRollStep : l->rollSpeed - kRollStep);
        if (l->rollSpeed >= -kRollStep && l->rollSpeed <= kRollStep) l->rollSpeed = 0;
    } else {
        l->rollSpeed = s16(l->rollSpeed < kRollingLogRestSpeed ? l->rollSpeed + kRollStep : l->rollSpeed - kRollStep);
        if (l->rollSpeed > kRollingLogRestSpeed - kRollStep && l->rollSpeed < kRollingLogRestSpeed + kRollStep)
            l->rollSpeed = kRollingLogRestSpeed;
    }
    // A log within 2.0 of its rest point, as a newly built one is, stays still until a rider
    // pushes it.
    if (Vec3::Dist(&l->position, &l->restPos) < kAtRest) l->rollSpeed = 0;
}

// The roll under a player: faster while it stands on the log's front half.
void push(RollingLog* l) {
    const u16 toward = u16(Vec3_HorzAngle(&l->position, &l->riderPos));
    s32 roll = l->rollSpeed + (AngleDiffAbs(toward, l->rotation[1]) > kQuarterTurn ? -kRollStep : kRollStep);
    if (roll < -kRollMax) roll = -kRollMax;
    if (roll > kRollMax) roll = kRollMax;
    l->rollSpeed = s16(roll);
}

s32 side_of(const RollingLog* l) {
    // Nearly straight angles are rounded to exactly 0 or 0x8000, so that leash can compare with
    // ==: 0x7F80 counts as a half turn.
    s32 side = AngleDiffAbs(u16(Vec3_HorzAngle(&l->position, &l->restPos)), l->rotation[1]);
    if (side >= kNearlyHalf) side = kHalfTurn;
    else if (side <= kNearlyNone) side = 0;
    return side;
}

// Held at the leash length, and on the log's own side of its rest point.
void leash(RollingLog* l, const s32* length) {
    const fx32 d = Vec3::Dist(&l->position, &l->restPos);
    const s32 side = side_of(l);
    if (length && d > *length) l->position = l->prevPosition;
    // A half turn means the rest point lies straight behind the log, so it has rolled past it. The
    // short nudge then lets settle slow the roll instead of raising it toward 256.
    if (side == l->startSide || side == kHalfTurn) {
        l->position = l->prevPosition;
        l->nudgeTimer = kPutBackNudge;
    }
}

void thump(RollingLog* l) {
    // The angle test passes in 8 places a turn, one every 0x2000 units. The window of 0x210 (528)
    // is wider than the top roll of 512 a frame, so no place is stepped over.
    if ((l->rotation[0] & kSoundEvery) < kSoundWindow && l->rollSpeed != 0) {
        if (l->thumpTimer == 0) {
            Sound::PlayBank3(kThumpSound, &l->cameraPosition.x);
            l->thumpTimer = kThumpFrames;
        }
    } else {
        // Counts down only outside the window or at a standstill, so a log creeping through one
        // window thumps once.
        DecIfAbove0_Short(&l->thumpTimer);
    }
}

}  // namespace

void RollingLog::UpdateCollisionMtx() {
    Matrix4x3& m = ModelMatrix();
    MakeRotationMtxZYX(&m, rotation[0], rotation[1], rotation[2]);
    m.m[3][0] = position.x >> 3;
    m.m[3][1] = position.y >> 3;
    m.m[3][2] = position.z >> 3;
}

s32 RollingLog::InitBody(const BgActorFiles* f) {
    if (!f || !f->model || !f->kcl) return 0;
    if (void* data = SharedFilePtr::LoadBMD(f->model.get())) {
        reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1);
        filesHeld |= 1;
    }
    UpdateCollisionMtx();
    dBgActor_c::UpdateClsnTransform(this);
    if (!dBgActor_c_TakeMesh(this, f, kOne, &filesHeld)) return 0;
    mesh.SetTouchCallback(&touch_entry<&RollingLog::OnRide>);
    restPos = position;
    startSide = AngleDiffAbs(u16(Vec3_HorzAngle(&position, &restPos)), rotation[1]);
    return 1;
}

s32 RollingLog::Step(const s32* leash_length) {
    if (megachar_probe(this, word(kGiantTest), nullptr, nullptr, nullptr) || (actorFlags & kActorBeyondFar)) return 1;
    if (pushed) push(this);
    else settle(this);
    // The division drops the remainder before scaling: 256 gives 4.0, 512 gives 8.0 and 63 gives
    // 0.
    horzSpeed = (rollSpeed / 64) * kOne;
    Move(nullptr);
    // Comes after Move, since it undoes the step by going back to prevPosition; the roll angle
    // below still advances.
    leash(this, leash_length);
    rotation[0] = u16(rotation[0] + rollSpeed);
    thump(this);
    UpdateCollisionMtx();
    const u32 kept = profileId == kProfileRollingLogMtn ? dBgActor_c::UpdateClsnByRangeIfShown(this, 0, 0)
                                                           : dBgActor_c::UpdateClsnByRange(this, 0, 0);
    if (kept) dBgActor_c::UpdateClsnTransform(this);
    pushed = 0;
    return 1;
}

void RollingLog::OnRide(dActor_c* toucher) {
    if (!toucher || toucher->profileId != kProfilePlayer) return;
    riderPos = toucher->position;
    pushed = 1;
    nudgeTimer = kNudgeFrames;
    // Carries the rider at half the log's speed along its yaw, with 2048 added to round: at 4.0
    // and yaw 0 the rider's z grows by 2.0.
    const fx32 half = horzSpeed / 2;
    toucher->position.x += fx32((s64(sin_of(rotation[1])) * half + 2048) >> 12);
    toucher->position.z += fx32((s64(cos_of(rotation[1])) * half + 2048) >> 12);
}

s32 RollingLog::OnHitByMegaChar(Player* giant) {
    if (giant) giant->AwardChainBonus();
    Sound::PlayBank3(kKnockSound, &cameraPosition.x);
    dBgActor_c::KnockAwayByGiant(this, giant);
    return 0;
}

// ---- ROLLING_LOG_MTN: its own slots ----

// The mountain log's file record and its leash length, the mountain module's
// data (null: none carried; the log is not built, or not held).
namespace {
const BgActorFiles* mtn_files() { return data_binding<const BgActorFiles>("courses.rolling_log_mtn.files"); }
const s32* mtn_leash() { return data_binding<const s32>("courses.rolling_log_mtn.leash"); }
}  // namespace

s32 RollingLog::MountainInitResources() { return InitBody(mtn_files()); }
s32 RollingLog::MountainCleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    dBgActor_c_ReleaseFiles(mtn_files(), &filesHeld);
    return 1;
}
s32 RollingLog::MountainBehavior() { return Step(mtn_leash()); }
