// Walking and running: the stick turned into a target speed and a move angle,
// the stop and its braking slide, the speed steps, the steep-floor test and
// the small angle helpers.
#include "src/player/player_hook_state.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

// The stick's marks: the dead zone and the full mark, in either input mode.
constexpr s32 kDeadZone = 1137, kDeadZoneWide = 1365;
constexpr s32 kFullMark = 2389, kFullMarkWide = 2730;
// The stick between the marks: (gain x stick, whole units - offset - 10.0) << 3 / divisor.
constexpr s32 kRampGain = 36, kRampGainWide = 48, kRampDivisor = 11, kRampDivisorWide = 16;
constexpr fx32 kRampOffsetWide = 0x6000;

constexpr fx32 kRunTop = 0x28000;       // 40.0, per character
constexpr fx32 kRunLeast = 40960;       // 10.0, per character
constexpr fx32 kDigitalWalk = 81920;    // 20.0, per character
constexpr fx32 kStartWalk = 40960;      // 10.0 while the start timer runs
constexpr fx32 kReverseLimit = -40960;  // -10.0
constexpr fx32 kBrakeAbove = 0x10000;   // 16.0, per character
constexpr fx32 kBrakeRate = 8192;       // 2.0 a frame
constexpr fx32 kSkidTurnSpeed = 0x1C000;  // 28.0, per character
constexpr fx32 kDashFactor = 4915;      // 1.2
constexpr fx32 kDashRate = 0x1E000;     // 30.0
constexpr fx32 kSinkSlowsAbove = 40960; // 10.0
constexpr s32 kSinkSlowing = 25600;
constexpr u16 kStopDelay = 4;
constexpr u16 kStartTimer = 60;
constexpr s32 kSharpTurn = 24577;
constexpr s32 kRunUpFrames = 30;
constexpr s32 kTurnCountTop = 23;

s32 ramp_target(s32 s, bool wide) {
    const s32 gain = wide ? kRampGainWide : kRampGain;
    const s32 whole = (gain * s) & ~0xFFF;
    const s32 v = (whole - (wide ? kRampOffsetWide : 0) - kRunLeast) << 3;
    return div_or_zero(v, wide ? kRampDivisorWide : kRampDivisor);
}

// The target speed of the stick.
fx32 stick_target(const Player* p) {
    if (analog()) {
        const bool wide = wide_input();
        const s32 s = stick();
        if (s <= (wide ? kDeadZoneWide : kDeadZone)) return 0;
        if (s > (wide ? kFullMarkWide : kFullMark))
            return Player::ScaleByStick(scaled(p, kRunTop), scaled(p, kRunLeast));
        return ramp_target(s, wide);
    }
    fx32 t = scaled(p, kDigitalWalk);
    if (held(kKeyRun)) t = scaled(p, kRunTop);
    if (p->mTimer) t = scaled(p, kStartWalk);
    return t;
}

// Turns the move angle toward the stick; 1 when a sharp turn at speed became
// the skid turn.
s32 steer(Player* p) {
    u16& move = p->motionAngle[1];
    const u16 to = u16(p->mDesiredYaw);
    const s32 d = AngleDiffAbs(move, to);
    if (d < kSharpTurn) {
        s32 factor, limit;
        if (player_stick_fine(p)) {
            factor = 4, limit = 2048;
        } else if (stick() < 2560) {
            if (p->mTurnCount >= 2) p->mTurnCount -= 2;
            factor = 4, limit = 2048;
        } else if (d < 4096) {
            if (p->mTurnCount > 1) p->mTurnCount -= 2;
            factor = 16, limit = 32;
        } else if (p->mTurnCount <= kTurnCountTop) {
            ++p->mTurnCount;
            const s32 v = p->mTurnCount >> 1;
            factor = 16 - v, limit = (v + 4) * 8;
        } else {
            factor = 4, limit = 128;
        }
        ApproachAngle(&move, to, factor, 8192, limit);
        return 0;
    }
    if (p->horzSpeed < scaled(p, kSkidTurnSpeed) || p->mGiantForm) {
        if (p->horzSpeed != 0) ApproachAngle(&move, to, 4, 8192, 2048);
        else move = to;
        return 0;
    }
    p->ChangeState(ST_SKID);
    p->AdvanceAnim();
    return 1;
}

}  // namespace

bool CheckThresholdByKind(s32 kind, fx32 normal_y) {
    switch (kind) {
    case 1:
    case 2: return normal_y < 3849;
    case 3: return normal_y < 4034;
    case 4: return normal_y <= 4080;
    case 5: return normal_y < 4096;
    default: return normal_y < 3957;
    }
}

s32 Player::UpdateWalkSpeed() {
    fx32 target = 0, rate = kOne;
    if (stick() == 0 || (mStateFlags & (kFlagLook | kFlagWarp))) {
        mDashFrames = 0;
        if (mBraking) {
            MoveToward(0, kBrakeRate);
            return 0;
        }
        if (mStopDelay) return 0;  // the speed is held
        if (horzSpeed < kReverseLimit) horzSpeed = kReverseLimit;
        rate = mGiantForm ? 4 * kOne : kOne;
        if (!mGiantForm && horzSpeed > scaled(this, kBrakeAbove)) StartBraking();
        if (horzSpeed < scaled(this, kStartWalk)) mTimer = kStartTimer;
    } else {
        mStopDelay = kStopDelay;
        target = stick_target(this);
        if (mDashFrames && held(kKeyRun)) {
            --mDashFrames;
            target = mul(target, kDashFactor);
            rate = kDashRate;
        } else {
            mDashFrames = 0;
            rate = kOne;
        }
        if (mSinkDepth > kSinkSlowsAbove) target = mul(target, div_or_zero(kSinkSlowing, mSinkDepth >> 12));
        if (CurrentCharacter() == kGarro) {
            mBodyLift = 0;
            const s32 run = mWaterRunTimer;
            if (mWaterRun && run >= 1 && run < kRunUpFrames) {
                mBodyLift = (run - kRunUpFrames) << 13;
                const fx32 cap = div_or_zero(s64(run) * scaled(this, kRunTop), kRunUpFrames);
                if (target > cap) target = cap;
            }
        }
        if (CheckThresholdByKind(mSlopeClass, mFloorNormal.y)) rate = kOne;
        if (steer(this)) return 1;
        mBraking = 0;
    }
    if (!player_walk_speed_hook(this, stick(), mDesiredYaw)) {
        if (IsSlippingDownhill()) MoveToward(horzSpeed, 0);
        else MoveToward(target, rate);
    }
    TiltOnSlope(true);
    rotation[2] = 0;
    return 0;
}

void Player::StartBraking() {
    if (mAirborne) return;
    const fx32 top = scaled(this, kBrakeAbove);
    if (horzSpeed > top) horzSpeed = top;
    mBraking = 1;
    anim_once(this, 54);
}

s32 Player::MoveToward(fx32 target, fx32 rate) {
    ApproachLinear(&horzSpeed, target, rate);
    if (target == 0 && !(mStateFlags & kFlagSteep)) return 0;
    AccelerateOnSlope();
    return 1;
}

void Player::TurnAround() {
    horzSpeed = -horzSpeed;
    rotation[1] = u16(rotation[1] - 0x8000);
    motionAngle[1] = rotation[1];
}

void Player::AngleSpring(s16* angle, s16* speed) {
    s32 v = *speed;
    if (v > 255) v -= 32;
    else if (v < -255) v += 32;
    v += *angle < 0 ? 16 : -16;
    *speed = s16(v);
    *angle = s16(*angle + v);
}

void Player::ClearSkidLatch() { mBraking = 0; }

// The body leans into the stick while the player moves: the two lean angles
// ease toward the driving pad's stick x and y, mirrored when the player moves
// backward (the facing a quarter turn or more from the motion).
void Player::LeanWithStick() {
    if (horzSpeed == 0) return;
    const ControllerRecord* pad = player_controller_record();
    if (!pad) return;
    s32 x = pad->stickX, y = pad->stickY;
    if (AngleDiffAbs(u16(rotation[1]), motionAngle[1]) >= 0x4000) x = -x, y = -y;
    ApproachAngle(reinterpret_cast<u16*>(&mLean), u16(x), 8, 512, 32);
    ApproachAngle(reinterpret_cast<u16*>(&mLeanPitch), u16(y), 8, 512, 32);
}

// The record's fine-stick byte, which other game code sets: off.
bool player_stick_fine(const Player*) { return false; }
