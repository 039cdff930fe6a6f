// What special floors, harmful volumes and water do to the player: the floor
// timer and its star, the displacement floor, updrafts and death planes, the
// lava floor, sinking sand, the harmful volume's hits, the water entry, the
// floor music of the two levels that have one, and Garro's runs over sinking
// sand and water.
#include "platform/clock.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
// Both this and now_ms() are in milliseconds, so the window is 21 seconds of real time and does
// not depend on how many frames ran.
constexpr u32 kFloorTimerWindowMs = 21000;  // 703794048 bus cycles
constexpr u16 kPowerStarProfile = 178;
constexpr u32 kPowerStarParam = 66;
constexpr fx32 kPowerStarRaise = 520 * U;
constexpr u8 kDisplacementStars = 80;
constexpr fx32 kReprobeRaise = 160 * U;
constexpr fx32 kDeathPlaneReach = 256 * U;
constexpr s8 kLavaLevel = 38;
constexpr fx32 kLavaLevelFloor = -1000 * U;
constexpr fx32 kLavaReach = 2 * U;
// These three are raw fx32 values, unlike the stops on the next line, which are scaled by U.
constexpr fx32 kSinkStart = 4352, kSinkStep = 1024, kSinkStepStanding = 2048;
constexpr fx32 kSinkStop6 = 10 * U, kSinkStop7 = 60 * U, kSinkDeath = 160 * U;
constexpr fx32 kHarmDepth = 100 * U;
constexpr s32 kHarmDamage = 256;
constexpr u8 kHarmInterval = 64;
constexpr fx32 kSunkDepth = 10 * U, kEntryDepth = 100 * U;
constexpr u16 kEntryMoveTimer = 15, kSwimEntryTimer = 20;
constexpr s32 kFloorSong = 53;
constexpr fx32 kGarroGraceRun = 40 * U, kGarroGraceFall = 100 * U;
constexpr u16 kGarroGrace = 30;
constexpr fx32 kGarroSlowRun = 32 * U, kGarroFastRun = 40 * U;
constexpr u16 kWaterRunShort = 30, kWaterRunLong = 60;
constexpr fx32 kWaterRunProbe = 100 * U;

// The heights are widened before the subtraction, so two far-apart values cannot overflow 32 bits
// and flip the sign of the result.
s64 above(fx32 y, fx32 floor) { return s64(y) - s64(floor); }

bool dead(const Player* p) { return p->IsInState(ST_DEAD_PIT) || p->IsInState(ST_DEAD_HIT); }
// The four kinds differ in UpdateSinkingSand(): 6 and 7 stop at a fixed depth, 8 sinks until it
// kills, and 9 kills at once.
bool sinking_kind(s32 kind) { return kind >= 6 && kind <= 9; }

// The cut to 32 bits wraps after about 49.7 days. An unsigned difference of two readings stays
// right across one wrap, so compare differences, not readings.
u32 now_ms() { return u32(monotonic_ns() / 1000000u); }

// The probe starts `raise` above the feet, so a floor slightly higher than the player is still
// found. On a miss neither output is written, so test the result first.
bool probe_floor(Player* p, fx32 raise, fx32* height, dBgPi* info = nullptr) {
    dBgCh_Gnd g;
    const Vec3 from{p->position.x, p->position.y + raise, p->position.z};
    dBgCh_Gnd::SetPos(&g, &from, p);
    if (!dBgCh_Gnd::Check(&g)) return false;
    *height = g.height;
    if (info) dBgPi::Copy(info, &g.info);
    return true;
}

// Whether Garro stands on a water polygon: the water probe's surface is at his
// feet or above and nothing solid lies over it.
bool on_water(const Player* p) { return p->mWaterY != kNoHeight && above(p->mWaterY, p->position.y) >= 0; }

bool is_garro(const Player* p) { return p->CurrentCharacter() == kGarro && !p->mGiantForm; }

}  // namespace

// The floor kind acts first, then the level's lava height, then what needs ground contact, then
// water. A burn bounce that starts returns at once, so neither sand nor water can change the state
// it has just set.
void Player::ApplySpecialFloor() {
    switch (mFloorKind) {
    case 15:
        // Only the first touch takes the start time; staying on the floor or stepping on it again
        // does not extend the window.
        if (!mFloorTimerOn) {
            mFloorTimerOn = 1;
            mFloorTimerStartMs = now_ms();
        }
        break;
    case 16:
        // The comparison is strict: 20999 ms after the start still spawns the star, 21000 ms does
        // not.
        if (mFloorTimerOn && now_ms() - mFloorTimerStartMs < kFloorTimerWindowMs) {
            const Vec3 at{position.x, position.y + kPowerStarRaise, position.z};
            const u16 rotation[3] = {0, 0, 0};
            Actor::Spawn(kPowerStarProfile, kPowerStarParam, &at, rotation, area, 0xFFFF);
        }
        break;
    case 18: ApplyDisplacementFloor(); break;
    case 19:
        if (!HandleLiftFloor()) CheckDeathPlane();
        break;
    case 4:
    case 5: CheckDeathPlane(); break;
    default: break;
    }
    // The height is clamped before the bounce is tried, so the player stays at -1000 even when
    // StartBurnBounce() refuses and the rest of the function runs on.
    if (level() == kLavaLevel && position.y < kLavaLevelFloor) {
        position.y = kLavaLevelFloor;
        if (StartBurnBounce()) return;
    }
    if (mBgContacts & kBgGround) {
        // StartBurnBounce() comes last in the chain because it acts: it is called only when the
        // probed floor is kind 1 and the feet are within 2 units of it, above or below.
        if (mProbeFloorKind == 1 && mProbeFloorY != kNoHeight &&
            above(position.y, mProbeFloorY) <= kLavaReach && above(position.y, mProbeFloorY) >= -kLavaReach &&
            StartBurnBounce())
            return;
        UpdateSinkingSand();
    }
    // Each call runs only if the one before it returned zero: entering water rules out a ledge
    // grab, and a grab rules out the steep floor step.
    if (!CheckWaterEntry(mWaterY) && !TryLedgeGrabFromFall()) IsOnTooSteepFloor();
}

// Moves the player and the camera by one vector, then probes again, because the stored floor
// height and kind belong to the place just left.
void Player::ApplyDisplacementFloor() {
    if (NumStars() >= kDisplacementStars && CurrentCharacter() == kPello) return;
    const Vec3* by = data_binding<const Vec3>("level.displacement_vector");
    if (!by) return;
    position.x += by->x;
    position.y += by->y;
    position.z += by->z;
    if (Camera* camera = as_game_camera(game_current_camera())) {
        // Target and eye shift equally, which keeps the camera's angle and distance to the player
        // across the jump.
        for (Vec3* point : {&camera->mTarget, &camera->mEye}) {
            point->x += by->x;
            point->y += by->y;
            point->z += by->z;
        }
    }
    fx32 height;
    dBgPi floor;
    // ReadFloorAttributes() must run before mProbeFloorKind is copied from mFloorKind. A miss
    // clears both heights but leaves both kinds as they were.
    if (probe_floor(this, kReprobeRaise, &height, &floor)) {
        ReadFloorAttributes(&floor);
        mProbeFloorY = mGroundY = height;
        mProbeFloorKind = mFloorKind;
    } else {
        mProbeFloorY = mGroundY = kNoHeight;
    }
}

s32 Player::CheckDeathPlane() {
    // Feet 255 above the floor trigger the plane, 256 do not. Feet below the floor give a negative
    // difference and trigger it too.
    if (mGroundY == kNoHeight || above(position.y, mGroundY) >= kDeathPlaneReach) return 0;
    return HitDeathPlane();
}

s32 Player::HitDeathPlane() {
    mStateFlags |= kStateFlagLeaveSpecial;
    return Die(kDeathFell);
}

void Player::UpdateSinkingSand() {
    s32 kind = mFloorKind;
    // With the extra body, floor kind 1 acts as deadly sand. Only the local copy changes, so other
    // readers of mFloorKind still see 1.
    if (mExtraBodyForm && kind == 1) kind = 8;
    if (!sinking_kind(kind)) {
        if (!dead(this)) mSinkDepth = 0;
        return;
    }
    // In these cases the depth is neither raised nor cleared, so sinking later resumes from the
    // same value.
    if (mAirborne || mPoleNode || mGiantForm || mIsNoControl) return;
    // This bit tells UpdateGarroSinkGrace() that sand was touched. It is set ahead of the grace
    // test so that the touch is recorded either way.
    mGarroFloorFlags |= 0x01;
    // Standing before the kind 9 test, this spares a player with grace from the instant death as
    // well as from sinking.
    if (mTarget || mSinkGrace) {
        mSinkDepth = 0;
        return;
    }
    if (kind == 9) {
        Die(kDeathSand);
        return;
    }
    const fx32 step = IsInState(ST_WAIT) || IsInState(ST_QUICKSAND) ? kSinkStepStanding : kSinkStep;
    // From depth 0 the first call stores 4352 + 1024 = 5376, or 4352 + 2048 = 6400 when standing,
    // before any stop applies.
    fx32 depth = (mSinkDepth < kSinkStart ? kSinkStart : mSinkDepth) + step;
    if (kind == 6 && depth > kSinkStop6) depth = kSinkStop6;
    if (kind == 7 && depth > kSinkStop7) depth = kSinkStop7;
    mSinkDepth = depth;
    if (kind == 8 && depth >= kSinkDeath) Die(kDeathSand);
}

void Player::UpdateHarmfulVolume() {
    if (mExtraBodyForm) return;
    // With the surface at 500, feet at 400 give -100 and count as inside, while 401 is outside.
    // Leaving clears the timer, so the next entry hurts without a wait.
    if (mHarmfulY == kNoHeight || above(position.y, mHarmfulY) > -s64(kHarmDepth)) {
        mHarmTimer = 0;
        return;
    }
    // The timer is frozen here, not cleared, so a short hop does not bring the next hit forward.
    if (!CanBeHurt() || mAirborne) return;
    if (GetHealth() <= 2)
        mEffectHandle3 = Sound::PlayLoopingAt(mEffectHandle3, 0, 39, &cameraPosition.x, 0);
    // A hit sets 64, the next 64 calls count down to 0, and the call after those hits again.
    if (mHarmTimer) {
        --mHarmTimer;
        return;
    }
    // A refused hit leaves the timer at 0, so the next call tries again.
    if (!Hurt(&position, 0, 0, 0, 0, 0)) return;
    voice(this, 6);
    if (ApplyDamage(kHarmDamage, 0) && GetHealth() == 0) Die(kDeathHarm);
    mHarmTimer = kHarmInterval;
}

// Works with two depths: from 10 the player counts as sunk, and from 100 he may start swimming.
// Returns 1 only when the water took him in.
s32 Player::CheckWaterEntry(s32 water_y) {
    if (water_y == kNoHeight) return 0;
    const s64 depth = above(water_y, position.y);
    const u8 sunk = depth >= kSunkDepth;
    // Compares with the previous call's value, so mSunk must be written afterwards. An airborne
    // player splashes on crossing the line in either direction.
    if (sunk != mSunk && mAirborne) SplashIntoWater();
    mSunk = sunk;
    // The depth is compared whole: a surface less than 100.0 above the feet
    // never takes the player in, whatever fractions the two heights carry.
    if (depth < kEntryDepth || velocity.y > 0 || mAltForm || mInWater) return 0;
    if (IsInState(ST_CANNON) && mStep <= 1) return 0;
    for (PlayerStateId s : {ST_SWIM_SURFACE, ST_SURFACE_JUMP, ST_TELEPORT})
        if (IsInState(s)) return 0;
    // A nonzero result means the landing has dealt with the water, so the timers, state change,
    // splash and queued swap below are skipped.
    if (LandCaughtInWater()) return 1;
    mMoveTimer = kEntryMoveTimer;
    if (mExtraBodyForm || mGiantForm) {
        ChangeState(ST_SWIM_SURFACE);
    } else {
        ChangeState(ST_SWIM);
        // Set after ChangeState(), so that the value holds whatever starting the state does to
        // mTimer.
        mTimer = kSwimEntryTimer;
    }
    SplashIntoWater();
    ApplyQueuedSwap();
    return 1;
}

void Player::UpdateFloorMusic() {
    if (!level_is({12, 46})) return;
    if (mFloorSound == 10) {
        const fx32 rate = sound_entry_state().music_.eventVolume < 41 * U ? 3358 : 35635;
        Sound::FadeMusicTo(kFloorSong, 45, 40, rate, 0);
        mFloorMusicFade = 1;
    } else if (mFloorSound == 11) {
        Sound::FadeMusicTo(kFloorSong, 0, 127, 35635, 0);
        mFloorMusicFade = 1;
    } else if (mFloorMusicFade) {
        // The flag stays up until the fade reports that it is done, so the call repeats after the
        // player has left the special floors.
        if (Sound::FadeMusicTo(kFloorSong, 127, 0, 5201, 0)) mFloorMusicFade = 0;
    }
}

void Player::UpdateGarroSinkGrace() {
    if (!is_garro(this)) return;
    // Bit 0 means sand was touched, bit 7 that grace was already decided. Only 0x01 passes; while
    // he stays on sand the value becomes 0x81, so one visit cannot earn grace twice.
    if ((mGarroFloorFlags & 0x81) == 0x01) {
        const bool runs = IsInState(ST_WALK) && horzSpeed >= scaled(this, kGarroGraceRun);
        const bool falls = IsInState(ST_FALL) && velocity.y < 0 &&
                           above(mFallTop, position.y) < kGarroGraceFall;
        if (runs || falls) mSinkGrace = kGarroGrace;
        mGarroFloorFlags = 0x80;
        return;
    }
    if (!(mGarroFloorFlags & 0x80)) return;
    // Losing contact or the sand kind ends the visit: leftover grace is dropped and both bits
    // clear, so the next touch is judged anew.
    if ((mBgContacts & kBgGround) && sinking_kind(mFloorKind)) return;
    mSinkGrace = 0;
    mGarroFloorFlags = 0;
}

void Player::UpdateGarroWaterRun() {
    if (!is_garro(this)) return;
    const bool water = on_water(this);
    // mWaterRun is a latch: until it is cleared below, touching water again cannot refill the
    // timer. A scaled speed of 32 or more earns 60, anything slower 30.
    if (!mWaterRun && water) {
        mWaterRunTimer = horzSpeed < scaled(this, kGarroSlowRun) ? kWaterRunShort : kWaterRunLong;
        mWaterRun = 1;
    }
    if (mWaterRunTimer) {
        if (!water) {
            mWaterRunTimer = 0;
        } else {
            // Also makes at_water_surface() true while mInWater is clear, so RunEffects() raises
            // no dust during the run.
            mSunk = 1;
            if (horzSpeed >= U) {
                // Slowing down only shortens the run: 55 left becomes 30, while 20 left stays 20.
                if (horzSpeed < scaled(this, kGarroFastRun) && mWaterRunTimer > 29) mWaterRunTimer = 30;
                mFloorNormal = {0, U, 0};
                fx32 floor;
                if (probe_floor(this, kWaterRunProbe, &floor)) {
                    mGroundY = floor;
                    // Ground higher than the lifted body means the runner has reached solid floor,
                    // so the run ends.
                    if (s64(floor) > s64(position.y) + mBodyLift) mWaterRunTimer = 0;
                }
            } else {
                mWaterRunTimer = 0;
                // The run's lift is folded into the real position, but never to a point below the
                // known ground.
                fx32 y = position.y + mBodyLift;
                if (mGroundY != kNoHeight && y < mGroundY) y = mGroundY;
                position.y = y;
            }
        }
    }
    if (mWaterRunTimer == 0) {
        mWaterRunDone = 0;
        // Only walking on dry ground releases the latch, so hopping on the water does not start a
        // new run.
        if (mWaterRun && IsInState(ST_WALK) && !water && !mSunk && (mBgContacts & kBgGround)) {
            mWaterRun = 0;
            mWaterRunDone = 1;
        }
    }
}
