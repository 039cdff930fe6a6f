// What the swimming states call: the stroke entries, the steering of yaw and
// pitch from the stick, the surface and ceiling clamps, the air supply and
// drowning, surfacing and leaving the water, the depth-dependent camera, the
// splashes, ripples and bubbles, and the re-finding of the water surface.
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr fx32 kSurfaceLine = 80 * U;            // the swimming height under the surface
constexpr fx32 kUnderWaterBelowLine = 60 * U;    // 140.0 under the surface in all
constexpr fx32 kStandUpAbove = 10 * U;
// Two thresholds keep the camera from flickering: the deep view starts beyond 380.0 and ends under
// 180.0, so at a depth of 300.0 whichever view is on stays.
constexpr fx32 kDeepOn = 380 * U, kDeepOff = 180 * U;
constexpr u8 kDeepCameraBit = 0x2;
constexpr u16 kAirTimerLimit = 240, kAirTimerLimitAirless = 80, kHealPeriod = 15;
constexpr s32 kAirDamage = 256, kHealAmount = 256;
constexpr s32 kWarningHealth = 2;
constexpr u8 kDrowned = 7;
// The probe spans 80.0 to 150.0 over the player, who is held 130.0 under what it finds; a ceiling
// 130.0 to 150.0 up is therefore found but moves nobody.
constexpr fx32 kCeilingFrom = 80 * U, kCeilingTo = 150 * U, kCeilingBelow = 130 * U, kSinkStep = 4 * U;
constexpr fx32 kKeepSurface = 200 * U, kLeftWater = 100 * U;
constexpr s32 kNoSurfaceLevel = 33;
constexpr s32 kLeaveStickY = 2560;
constexpr fx32 kLeaveProbeAhead = 100 * U, kLeaveProbeUp = 50 * U;
constexpr s32 kLeaveWallAngle = 0x4fff;
constexpr fx32 kGiantRippleBelow = 384 * U;
constexpr fx32 kMouthBubbleDepth = 30 * U;
constexpr u16 kBubbleSoundTimer = 10;

// Meaningful only with a known surface, since it would otherwise subtract from the kNoHeight
// marker; the callers test has_surface first.
fx32 surface_line(const Player* p) { return p->mWaterY - kSurfaceLine; }
bool has_surface(const Player* p) { return p->mWaterY != kNoHeight; }

// Null for a player who is not the local one, which makes camera_view do nothing for them.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
void camera_view(const Player* p, PlayerCameraView view) {
    if (void* c = local_camera(p)) camera_enter_player_view(c, const_cast<Player*>(p), view, 0);
}

void swim_anim(Player* p, s32 anim, u8 mode, u16 timer) {
    anim_once(p, anim);
    p->mStep = mode;
    p->mTimer = timer;
}

// A signed 16-bit angle moved toward a target by at most `step`.
s32 toward(s32 value, s32 target, s32 step) {
    // Plain signed comparison without wrap: from 32000 to -32000 the value goes down through 0.
    // Near the target it lands exactly, so 100 toward 110 by 64 gives 110.
    if (value < target) return value + step < target ? value + step : target;
    if (value > target) return value - step > target ? value - step : target;
    return value;
}

bool line_hits(dBgCh_Lin& line, const Vec3& from, const Vec3& to, Player* p) {
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    return dBgCh_Lin::Check(&line) != 0;
}

bool ceiling_above(Player* p, fx32* height) {
    dBgCh_Lin line;
    const Vec3 from{p->position.x, p->position.y + kCeilingFrom, p->position.z};
    const Vec3 to{p->position.x, p->position.y + kCeilingTo, p->position.z};
    if (!line_hits(line, from, to, p)) return false;
    // Written only on a hit; CheckLeaveWater passes null because it needs just the yes or no.
    if (height) *height = line.hitPoint.y;
    return true;
}

// A downward probe with the water option from a height at the player's x and
// z: the water surface it finds.
bool probe_water(Player* p, fx32 from_y, fx32* surface) {
    dBgCh_Gnd g;
    g.flags |= kBgChHitFlag20 | kBgChBit3;
    const Vec3 from{p->position.x, from_y, p->position.z};
    dBgCh_Gnd::SetPos(&g, &from, p);
    // Ground without flag 20 is refused as well, and the output is then left untouched, so a
    // caller can try several probes with one variable.
    if (!dBgCh_Gnd::Check(&g) || !g.info.clps.GetFlag20()) return false;
    *surface = g.height;
    return true;
}

// The mouth point: the head part's place in the world.
Vec3 mouth_point(Player* p) {
    // The matrix translation is shifted by 3 to reach world scale. Without a head model the
    // player's own position is used.
    if (Model* head = p->mHeadModels[Player::CharacterColumn(p->CurrentCharacter())])
        return {head->transform.m[3][0] << 3, head->transform.m[3][1] << 3, head->transform.m[3][2] << 3};
    return p->position;
}

}  // namespace

// ---- Stroke entries ----

void Player::StartSwimStroke() {
    swim_anim(this, 169, 2, 15);
    // Clears bit 0 alone, so kDeepCameraBit lives through a new stroke.
    mSubStep &= u8(~1);
    sound(this, 20);
}
void Player::StartSwimKick() { swim_anim(this, 170, 4, 7); }
void Player::StartSwimAttack() {
    mStep = 5;
    mTimer = 2;
    const bool giant = mGiantForm;
    const Vec3 offset{0, 0, giant ? 192 * U : 40 * U};
    set_attack_cylinder(this, offset, giant ? 32 * U : 10 * U, giant ? 64 * U : 60 * U, 0);
    // Old hits are dropped before the cylinder is registered, so the attack does not start with
    // them.
    dCc_c::ClearHits(&mBodyCyl);
    dCc_c::Register(&mBodyCyl);
}
void Player::StartSwimTurn() {
    swim_anim(this, 174, 6, 16);
    // The mask keeps bits 1 and 3. Bit 1 is kDeepCameraBit, which UpdateDepthCamera needs to know
    // which view is on.
    mSubStep &= 0x0A;
}
void Player::StartSwimIdle() { swim_anim(this, 171, 1, 0); }
void Player::StartSwimHurt() {
    anim_once(this, 175);
    mStep = 7;
}

// Positive pitch points down, hence the minus: at pitch 0x2000 (45 degrees) a speed of 10.0 gives
// about 7.07 ahead and -7.07 upward.
void Player::SplitSwimSpeed(fx32 speed, fx32* horizontal, fx32* vertical) const {
    const u16 pitch = motionAngle[0];
    *horizontal = mul(speed, cos_of(pitch));
    *vertical = -mul(speed, sin_of(pitch));
}

// ---- Steering ----

void Player::SteerSwimYaw() {
    const s32 a = player_row(data_table<const s32>("player.swim_turn_rates"), CharacterColumn(CurrentCharacter()));
    const s32 x = player_moves::pad().stickX;
    const s32 limit = mul(a, 128);
    const bool moving = mSwimSpeed != 0;
    // The stick sets a target rate, wider at rest (800) than while moving (576). With the table
    // rate and stickX both 1.0 and the player moving, the target is 576 and the step 32.
    const s32 e = mul(mul(a, moving ? 576 : 800), x);
    const s32 d = mul(a, moving ? 32 : 64);
    s32 rate = mTurnRate;
    if (e > 0) {
        // A rate still turning the other way is undone faster, by 64 and capped at `limit`: with a
        // limit of 128, -100 goes to -36, then 28, and from there climbs by the normal step.
        rate = rate < 0 ? (rate + 64 < limit ? rate + 64 : limit) : toward(rate, e, d);
    } else if (e < 0) {
        rate = rate > 0 ? (rate - 64 > -limit ? rate - 64 : -limit) : toward(rate, e, d);
    } else {
        rate = toward(rate, 0, 64);
    }
    mTurnRate = s16(rate);
    rotation[1] = u16(rotation[1] + mTurnRate);
    motionAngle[1] = rotation[1];
    // This is the raw lean; EaseSwimPitch smooths it afterwards, so yaw has to be steered before
    // pitch.
    rotation[2] = u16(mTurnRate * -8);
}

void Player::SteerSwimPitch() {
    // Full positive stick gives -0x3f00, a climb just short of vertical. The mask drops the low
    // four bits.
    const s32 target = s16(-mul(player_moves::pad().stickY, 0x3f00)) & ~15;
    const s32 pitch = s16(motionAngle[0]);
    motionAngle[0] = u16(toward(pitch, target, pitch <= 0 ? 512 : 256));
    // May change motionAngle[0] again for ground or wall contact, so the pitch is read afresh
    // below.
    EaseSwimPitch();
    const s32 m = s16(motionAngle[0]);
    // The body shows 6/10 of a climb but 10/8 of a dive: -16128 becomes -9676, and 16128 becomes
    // 20160.
    const s32 b = m < 0 ? m * 6 / 10 : m * 10 / 8;
    rotation[0] = u16(b);
    mBodyLift = s16(b) >= 0 ? s16(b) * 12 : 0;
    const u16 bu = u16(b);
    // The shift grows with the dive: b = 0 gives angle 0xC000, whose cosine is 0, so no shift; b =
    // 4096 gives 0xE000, about -33.9; b = 8192 gives 0, the full -48.0. Steeper dives stay at
    // -48.0, and climbs, which are 40960 or more as unsigned, get none.
    const s32 shift_angle = bu > 8192 && bu < 40960 ? 0 : bu >= 40960 ? 0xC000 : (s32(bu) / 8 - 1024) * 16;
    mBodyShift = mul(-48 * U, cos_of(u16(shift_angle)));
}

void Player::EaseSwimPitch() {
    if (mStep <= 1) return;
    if (mBgContacts & kBgGround) {
        TiltOnSlope(false);
        u16 pitch = motionAngle[0];
        // Only a course as steep as the body's tilt or steeper downward is eased toward it; one
        // that already climbs more is left alone, so the player can swim up off the floor.
        if (s16(pitch) >= s16(rotation[0])) {
            StepAngleToward(&pitch, rotation[0], 512);
            motionAngle[0] = pitch;
        }
    } else if ((mBgContacts & kBgWall) && player_moves::pad().stickY == 0) {
        const u16 pitch = motionAngle[0];
        // With the stick centred, SteerSwimPitch has just moved the pitch toward level, and this
        // works against it. A climb holds: -1000 goes to -488 and back to -1000. A dive steepens
        // by 256 a call: 1000 goes to 744, then 1256. The range tests stop both at 0x3F00 from
        // level.
        if (s16(pitch) <= 0) {
            motionAngle[0] = pitch >= 0x8200 && pitch <= 0xC2FF ? u16(0xC100) : u16(pitch - 512);
        } else {
            motionAngle[0] = pitch > 0x3D00 && pitch < 0x7E00 ? u16(0x3F00) : u16(pitch + 512);
        }
    }
    // mRollTarget carries the roll shown last time. It moves by at most 512 toward the new lean in
    // rotation[2], then replaces it, so a sudden turn does not snap the body over.
    u16 roll = u16(mRollTarget);
    StepAngleToward(&roll, rotation[2], 512);
    mRollTarget = s16(roll);
    rotation[2] = roll;
}

// ---- The surface ----

// The music layers' choice of the player: in water or not.
bool player_music_flag(void* player) { return static_cast<const Player*>(player)->mInWater != 0; }

bool Player::IsUnderWater() const {
    return has_surface(this) && s64(mWaterY) - kSurfaceLine >= s64(position.y) + kUnderWaterBelowLine;
}

// Returns 1 only when the player has stood up into the walk state; the ripple, camera and bubble
// work is then skipped.
s32 Player::SwimSurfaceStep() {
    if (!has_surface(this)) return 0;
    const fx32 line = surface_line(this);
    if (s64(position.y) >= s64(line)) {
        // With the water at 500.0 the line is 420.0, and a player on the ground above 430.0 stands
        // up.
        if ((mBgContacts & kBgGround) && s64(position.y) - line > kStandUpAbove) {
            mInWater = 0;
            ChangeState(ST_WALK);
            return 1;
        }
        // A player moving down is not pulled to the line, so a dive from above it can go on.
        if (velocity.y >= 0) {
            position.y = line;
            velocity.y = 0;
        }
    }
    if (IsUnderWater()) {
        mEventFlag = 0;
    } else {
        // mEventFlag remembers being at the surface, so the surfacing sound plays once until the
        // player has been under water again.
        if (!mEventFlag) {
            mEventFlag = 1;
            sound(this, 23);
            mEffectHandle = 0;
        }
        KeepRipple(mSwimSpeed != 0);
    }
    UpdateDepthCamera();
    const Vec3 mouth = mouth_point(this);
    if (s64(mWaterY) - s64(mouth.y) >= kMouthBubbleDepth) {
        mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, 196, mouth.x, mouth.y, mouth.z, nullptr, nullptr);
        // mWait limits the sound, not the bubbles: it plays at 0 and sets the wait to 10.
        if (mWait == 0) {
            Sound::PlayBank3(11, &cameraPosition.x);
            mWait = kBubbleSoundTimer;
        }
    }
    return 0;
}

void Player::ClampSwimToSurface() {
    if (!IsInState(ST_SWIM) || !has_surface(this)) return;
    // Grounded players are exempt, or they could never rise far enough over the line for
    // SwimSurfaceStep to stand them up.
    if (!(mBgContacts & kBgGround) && position.y > surface_line(this)) position.y = surface_line(this);
    fx32 ceiling = 0;
    if (!ceiling_above(this, &ceiling)) return;
    const fx32 under = ceiling - kCeilingBelow;
    // Sinks by at most 4.0 a call to avoid a jump: with a ceiling 100.0 up, 30.0 too close, it
    // takes eight calls, the last moving 2.0.
    if (position.y > under) position.y = position.y - kSinkStep > under ? position.y - kSinkStep : under;
}

void Player::KeepRipple(fx32 fast) {
    if (!has_surface(this)) return;
    // Gives 101 (fast) or 102 (slow) in giant form and 232 or 233 otherwise. `fast` is only tested
    // against zero, and each speed has its own handle.
    const u32 effect = 101 + (fast ? 0 : 1) + (mGiantForm ? 0 : 131);
    u32& handle = fast ? mRippleFast : mRippleSlow;
    handle = dPa_c::SpawnOrMove(handle, effect, position.x, mWaterY + 3 * U, position.z, nullptr, nullptr);
}

void Player::GiantRipple() {
    if (mGiantForm && has_surface(this) && s64(mWaterY) - position.y < kGiantRippleBelow)
        KeepRipple(horzSpeed);
}

void Player::SplashIntoWater() {
    if (!has_surface(this)) return;
    const bool giant = mGiantForm;
    const fx32 x = position.x, s = mWaterY, z = position.z;
    dPa_c::Spawn(giant ? 84 : 206, x, s + 75 * U, z);
    dPa_c::Spawn(giant ? 85 : 207, x, s + 3 * U, z);
    if (giant) mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, 86, x, s, z, nullptr, nullptr);
    else dPa_c::KeepSplashEmitter(x, s, z);
    sound(this, giant ? 212 : 22);
}

// ---- The camera, the air and the surface again ----

void Player::UpdateDepthCamera() {
    if (!has_surface(this)) return;
    const s64 depth = s64(mWaterY) - position.y;
    // The bit records which view is on, so the camera is told only at a crossing. It is kept for
    // players who are not local too.
    if (mSubStep & kDeepCameraBit) {
        if (depth < kDeepOff) {
            camera_view(this, PlayerCameraView::Water);
            mSubStep &= u8(~kDeepCameraBit);
        }
    } else if (depth > kDeepOn) {
        camera_view(this, PlayerCameraView::DeepWater);
        mSubStep |= kDeepCameraBit;
    }
}

s32 Player::UpdateAir() {
    // These cases pause the air supply: the timer is neither advanced nor reset.
    if (mIsNoControl || mExtraBodyForm || mGiantForm || mHurtReact) return 0;
    const bool airless = level_is({19, 20, 48});
    if (!airless && !IsUnderWater()) {
        mAirTimer = 0;
        if (mMoveTimer == 0) {
            Heal(kHealAmount);
            mMoveTimer = kHealPeriod;
        }
        return 0;
    }
    if (GetHealth() <= kWarningHealth)
        mFootstepHandle = Sound::PlayLoopingAt(mFootstepHandle, 0, 39, &cameraPosition.x, 0);
    // Damage comes at the 240th call under water, or the 80th in the airless levels, where being
    // at the surface does not help.
    if (++mAirTimer < (airless ? kAirTimerLimitAirless : kAirTimerLimit)) return 0;
    mAirTimer = 0;
    if (!ApplyDamage(kAirDamage, 0)) return 0;
    DropHeldActor();
    Die(kDrowned);
    return 1;
}

s32 Player::RefindWaterSurface() {
    // Returns 1 while the player counts as in water. Deeper than 200.0 the known surface is kept
    // without a probe.
    if (has_surface(this) && s64(mWaterY) - position.y > kKeepSurface) return 1;
    fx32 surface = 0;
    // The probe near the known surface goes first, so that other water higher up in the level is
    // not taken instead.
    const bool found = (has_surface(this) && probe_water(this, mWaterY + kKeepSurface, &surface)) ||
                       probe_water(this, level_top_height(), &surface);
    if (found) {
        mWaterY = surface;
        if (s32* shared = game_shared_water_height()) *shared = surface;
    } else if (level() == kNoSurfaceLevel) {
        mWaterY = kNoHeight;
        if (s32* shared = game_shared_water_height()) *shared = kNoHeight;
        return 0;
    }
    // No surface known outside that level: the player swims on.
    if (!has_surface(this)) return 1;
    return s64(position.y) - mWaterY > kLeftWater ? 0 : 1;
}

s32 Player::CheckLeaveWater() {
    if (!held(kKeyJump) || IsUnderWater() || ceiling_above(this, nullptr)) return 0;
    // A stick at 2560 (0.625) or more leaves at once; below that the player must face a wall.
    bool leave = player_moves::pad().stickY >= kLeaveStickY;
    if (!leave) {
        dBgCh_Lin line;
        const Vec3 from{position.x, position.y + kLeaveProbeUp, position.z};
        const Vec3 to = ahead(position, rotation[1], kLeaveProbeAhead, kLeaveProbeUp);
        if (line_hits(line, from, to, this) && line.info.normal.y == 0) {
            const u16 wall_yaw = u16(cstd::atan2(line.info.normal.x, line.info.normal.z));
            // The wall's normal points back at the player, so facing it squarely gives a
            // difference of 0x8000. More than 0x4fff (about 112.5 degrees) means facing within
            // some 67.5 degrees of square.
            leave = AngleDiffAbs(wall_yaw, rotation[1]) > kLeaveWallAngle;
        }
    }
    if (!leave) return 0;
    mInWater = 0;
    ChangeState(ST_WATER_JUMP);
    return 1;
}
