// The states in which the player moves by other rules than walking and
// jumping: flying in the flight form, floating in the alternate form, shot
// from a cannon, lifted by a wind floor and whirled up by an actor.
#include "hal/sdat/sound_game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// The speeds, rises and falls below are 20.12 fixed point built from this one unit, so 13 * U / 4
// is 3.25, while kCannonSlow = 128 is raw and means 1/32.
constexpr fx32 U = kOne;
constexpr u16 kBodyCylLaunched = 0x20;
constexpr s32 kAnimGlide = 73, kAnimTakeOff = 74, kAnimCannon = 115, kAnimDiveLand = 67, kAnimCannonGlide = 114;
constexpr fx32 kTakeOffRise = 93 * U, kSteerBelow = 32 * U, kGlideFall = -75 * U, kTakeOffFall = -4 * U;
constexpr fx32 kHeldGravity = 13 * U / 4, kFreeGravity = -8 * U;
constexpr fx32 kTrailSpeed = 40 * U, kDiveSpeed = 48 * U;
constexpr u32 kTrailEffect = 209, kHandEffect = 208, kWindSound = 260, kDiveSound = 185;
constexpr s32 kWindTop = 256;
constexpr fx32 kCannonShot = 100 * U, kCannonLeast = 10 * U, kCannonBounce = 10 * U;
constexpr fx32 kCannonGravity = -4608;  // -1.125
constexpr fx32 kCannonSlow = 128;
constexpr u32 kCannonSound = 335, kCannonVoice = 12;
constexpr u16 kCannonFire = 0x1 | 0x2;
constexpr s32 kWindFloor = 19;
constexpr fx32 kWhirlStart = U, kWhirlStep = U, kWhirlTop = 60 * U, kSpinRise = 20 * U;
constexpr s16 kWhirlSpinStep = 256, kWhirlSpinTop = 0x3000;
constexpr fx32 kWhirlProbeFrom = 100 * U;
constexpr fx32 kFloatBob = 100 * U, kFloatFall = -12 * U, kFloatSink = -6 * U, kFloatEase = U / 2;
constexpr fx32 kFloatBounce = 5 * U / 2, kFloatCap = 10 * U;

// Gives null for a player who is not the local one, so the states can ask for a view without first
// checking whose player they move.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
void view(Player* p, PlayerCameraView v) { camera_enter_player_view(local_camera(p), p, v, 0); }

fx32 clamp(fx32 v, fx32 lo, fx32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The wind's level: three times the flight speed in whole units, at most 256.
u32 wind_level(fx32 speed) { return u32(clamp(3 * (speed >> 12), 0, kWindTop)); }

// The animation and the zeroed fall come after ChangeState, so they stand over anything the new
// state's entry sets.
void land_dive(Player* p) {
    p->PlayLandSound();
    p->ChangeState(ST_DIVE);
    anim_once(p, kAnimDiveLand);
    p->velocity.y = 0;
}

}  // namespace

namespace player_states {

// ---- ST_FLY ----

s32 FlyInit(Player* p) {
    p->mTurnRate = 0;
    p->mRollTarget = 0;
    p->motionAngle[0] = p->motionAngle[2] = 0;
    p->motionAngle[1] = p->rotation[1];
    p->ReleaseHeldActor();
    // mStep is the caller's choice and must be set before the change to this state. Nonzero starts
    // in the glide, as the cannon does with 1; zero starts with the take-off climb.
    if (p->mStep) {
        p->gravity = 0;
        anim_loop(p, kAnimGlide);
    } else {
        p->velocity.y = kTakeOffRise;
        anim_once(p, kAnimTakeOff);
        p->terminalVelocity = kTakeOffFall;
    }
    view(p, PlayerCameraView::Flight);
    return 1;
}

// Two exits come before any steering: crouch, then the loss of the flight form. In the air, the
// take-off leads to the glide, and FlightStep does the steering in both. Touching the ground ends
// in the dive landing.
s32 FlyMain(Player* p) {
    p->mFallTop = p->position.y;
    if (pressed(kKeyCrouch)) {
        p->ChangeState(p->MouthHoldsKind6() ? ST_SPIT : ST_GROUND_POUND);
        return 1;
    }
    if (!p->mFlightForm) {
        p->ChangeState(ST_FALL);
        return 1;
    }
    if (p->mAirborne) {
        // Once the glide has replaced the take-off animation, this branch runs on each airborne
        // frame, so the animation itself records the phase.
        if (!p->IsPlayingAnim(kAnimTakeOff)) {
            p->FlightStep();
        } else if (p->velocity.y <= kSteerBelow) {
            p->gravity = 0;
            p->terminalVelocity = kGlideFall;
            p->FlightStep();
        } else {
            // Still climbing faster than 32, so there is no steering yet. Holding jump brakes the
            // climb by 3.25 instead of 8, which makes it last longer and reach higher.
            p->gravity = held(kKeyJump) ? -kHeldGravity : kFreeGravity;
            if (anim_ended(p)) {
                p->gravity = 0;
                p->terminalVelocity = kGlideFall;
                anim_loop(p, kAnimGlide);
            }
        }
        // The effects and the wind go by the flight speed the steering keeps.
        const fx32 speed = p->mFlightSpeed;
        if (speed >= kTrailSpeed) {
            const s16 axis[3] = {s16(p->motionAngle[0]), s16(p->rotation[1]), 0};
            p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, kTrailEffect, p->position.x, p->position.y,
                                                  p->position.z, axis, nullptr);
        }
        // mEventFlag lets the dive sounds play once. Only dropping below 48 clears it, so
        // levelling out at high speed and dipping again stays silent. The pitch limit of 2048 is
        // 11.25 degrees.
        if (speed < kDiveSpeed) {
            p->mEventFlag = 0;
        } else if (s16(p->motionAngle[0]) > 2048) {
            if (!p->mEventFlag) {
                p->mEventFlag = 1;
                sound(p, kDiveSound);
                p->JumpSounds(2);
            }
            p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, kHandEffect, p->position.x, p->position.y,
                                                   p->position.z, nullptr, nullptr);
        }
        p->mFootstepHandle = Sound::PlayLoopingWithParam(p->mFootstepHandle, 0, kWindSound, 0xFFFF, wind_level(speed),
                                                         &p->cameraPosition.x, 0);
        return 1;
    }
    land_dive(p);
    return 1;
}

// ---- ST_FLOAT ----

s32 FloatInit(Player* p) {
    p->ReleaseHeldActor();
    p->mJumped = 1;
    p->mLongFallVoiced = 0;
    // Limits the speed carried in from the state before; FloatMain then eases it towards the
    // steady sink.
    p->velocity.y = clamp(p->velocity.y, -16 * U, 16 * U);
    p->horzSpeed = 0;
    p->mEventMessage = kFloatBob;
    view(p, PlayerCameraView::Float);
    // These two are added to the rotation each frame, so the idle tumble takes 256 frames for a
    // full turn until a wall hit replaces them.
    p->mTurnRate = 256;
    p->mRollTarget = 256;
    return 1;
}

// Vertical speed is driven here by hand with gravity at zero. The order matters: the sink is eased
// first, then a jump press, the ground or the ceiling may replace it, and the cap follows.
s32 FloatMain(Player* p) {
    if (p->mEventFlag) --p->mEventFlag;
    p->mFallTop = p->position.y;
    p->gravity = 0;
    p->terminalVelocity = kFloatFall;
    ApproachLinear(&p->velocity.y, kFloatSink, kFloatEase);
    if (p->mAltFormTimer == 0) {
        p->EndAltForm();
        p->ChangeState(ST_FALL);
        return 1;
    }
    if (pressed(kKeyCrouch)) {
        p->EndAltForm();
        p->ChangeState(ST_GROUND_POUND);
        return 1;
    }
    // mWait blocks presses after a ceiling hit. A press while mTimer runs adds 6, otherwise 12.
    // Sinking at -6, a fresh press gives 6, is raised to 12, and the cap below leaves 10.
    if (pressed(kKeyJump) && !p->mWait) {
        p->velocity.y = p->mTimer ? clamp(p->velocity.y + 6 * U, 6 * U, 12 * U) : clamp(p->velocity.y + 12 * U, 12 * U, 16 * U);
        sound(p, 190);
        p->mTimer = 8;
    }
    if (p->mBgContacts & kBgWall) {
        const u16 w = u16(cstd::atan2(p->mWallNormal.x, p->mWallNormal.z));
        const u16 old = p->motionAngle[1];
        // Reflects only a heading that points into the wall; one already leaving it would be
        // turned back in. With the wall normal at 0 and a heading of 0x7000, the new heading is
        // 0x1000.
        if (AngleDiffAbs(old, w) > 0x4000) {
            p->motionAngle[1] = u16(2 * w - 0x8000 - old);
            p->horzSpeed = clamp(mul(p->horzSpeed, 5 * U / 4), 4 * U, 20 * U);
            // The tumble uses the heading from before the bounce. A head-on hit at speed 20 gives
            // a roll of 3200 a frame and no turn; a slanting one shares it between both.
            const u16 d = u16(w - old);
            const fx32 k = mul(mul(p->horzSpeed, cos_of(d)), 160);
            p->mTurnRate = s16(mul(k, sin_of(d)));
            p->mRollTarget = s16(mul(k, cos_of(d)));
        }
    }
    // A fall of -2 bounces back at 5; one of -6 would give 15 and is held to 10 by the cap.
    if ((p->mBgContacts & kBgGround) && p->velocity.y < 0) p->velocity.y = mul(-p->velocity.y, kFloatBounce);
    if ((p->mBgContacts & kBgCeiling) && p->velocity.y > 0) {
        p->velocity.y = -4 * p->velocity.y;
        p->mWait = 30;
    }
    if (p->velocity.y > kFloatCap) p->velocity.y = kFloatCap;
    if (stick() > 0) {
        u16 yaw = p->motionAngle[1];
        ApproachAngle(&yaw, u16(p->mDesiredYaw), 32, 8192, 16);
        p->motionAngle[1] = yaw;
    }
    const fx32 target = stick() > 0 ? mul(16 * U, stick()) : 0;
    u16 facing = p->rotation[1];
    ApproachAngle(&facing, p->motionAngle[1], 1, 512, 512);
    p->rotation[1] = facing;
    ApproachLinear(&p->horzSpeed, target, U / 16);
    p->rotation[2] = u16(p->rotation[2] + p->mTurnRate);
    p->rotation[0] = u16(p->rotation[0] + p->mRollTarget);
    p->mFlightSpeed = p->velocity.y;
    return 1;
}

// Covers departures decided elsewhere too. FloatMain's own exits have already ended the form, so
// EndAltForm must bear a second call.
s32 FloatCleanup(Player* p) {
    p->EndAltForm();
    return 1;
}

// ---- ST_CANNON ----

s32 CannonInit(Player* p) {
    p->SetNoControl();
    p->mInWater = 0;
    p->mJumped = 1;
    p->mAirborne = 1;
    p->ReleaseHeldActor();
    p->mStep = 0;
    anim_loop(p, kAnimCannon);
    p->gravity = kCannonGravity;
    // Hidden, without a body cylinder and with timers frozen while inside the cannon. The shot in
    // step 1 undoes each of these, so a setting added here needs its reverse there.
    p->mAlpha = 0;
    p->mFreezeTimers = 1;
    p->mBodyCylOn = 0;
    p->mSubStep = 0;
    return 1;
}

// Step 0 only waits, and these routines never leave it, so whatever loads the cannon must set step
// 1. Step 1 waits for the shot, 2 is the flight, and 3 plays the passage into ST_FLY.
s32 CannonMain(Player* p) {
    switch (p->mStep) {
    case 1:
        if (pressed(kCannonFire)) {
            const u16 aim = u16(GetPlayerRecordAngle(p->mPlayerNo) - 0x8000);
            p->rotation[1] = p->motionAngle[1] = aim;
            const u16 pitch = u16(camera_pitch(game_current_camera()));
            // The pitch splits one shot speed of 100 into its level and upright parts, so the
            // total is the same at any pitch.
            p->horzSpeed = mul(cos_of(pitch), kCannonShot);
            p->velocity.y = mul(sin_of(pitch), kCannonShot);
            p->mBodyCyl.kind |= kBodyCylLaunched;
            p->mStep = 2;
            p->rotation[0] = 0;
            p->mAlpha = 31;
            p->mBodyCylOn = 1;
            view(p, PlayerCameraView::Flight);
            Sound::PlayBank3(kCannonSound, &p->cameraPosition.x);
            sound(p, kDiveSound);
            voice(p, kCannonVoice);
            p->ClearNoControl();
            p->mFreezeTimers = 0;
        }
        return 1;
    case 2:
        if (p->mBgContacts & (kBgWall | kBgCeiling)) {
            p->BumpWall(u16(p->rotation[1] - 0x8000));
            return 1;
        }
        if (!p->mAirborne) {
            p->ChangeState(ST_DIVE_SLIDE);
            // The hop follows ChangeState so the slide's entry cannot cancel it, and it relies on
            // mSubStep still holding the cannon's value by then.
            if (p->mSubStep == 0) {
                p->mAirborne = 1;
                p->velocity.y = kCannonBounce;
            }
            return 1;
        }
        if (p->mFlightForm && p->velocity.y < 0) {
            anim_once(p, kAnimCannonGlide);
            p->mStep = 3;
            return 1;
        }
        // Loses 1/32 a frame but never goes below 10, so a steep shot with a level speed of 5 is
        // raised to 10 at once.
        p->horzSpeed = p->horzSpeed - kCannonSlow < kCannonLeast ? kCannonLeast : p->horzSpeed - kCannonSlow;
        if (p->velocity.y > 0) p->SpawnDustAt(&p->position, false);
        // Tilts the body along its path: level flight gives 0x4000 - 0x4000 = 0, and a 45 degree
        // climb gives -0x2000.
        if (!p->mSubStep) p->rotation[0] = u16(cstd::atan2(p->horzSpeed, p->velocity.y) - 0x4000);
        return 1;
    case 3:
        if (anim_ended(p)) {
            // Makes FlyInit take its glide branch instead of a new take-off.
            p->mStep = 1;
            p->ChangeState(ST_FLY);
        }
        return 1;
    default: return 1;
    }
}

s32 CannonCleanup(Player* p) {
    p->mBodyCyl.kind &= u16(~kBodyCylLaunched);
    return 1;
}

// ---- ST_WIND_LIFT ----

s32 WindLiftInit(Player* p) {
    p->DropHeldActor();
    anim_once(p, kAnimTakeOff);
    p->velocity.y = 0;
    p->mAirborne = 1;
    view(p, PlayerCameraView::Flight);
    return 1;
}

s32 WindLiftMain(Player* p) {
    if (!p->mAirborne) {
        land_dive(p);
        return 1;
    }
    p->AirControl(6144, 2048);
    const s32 y = p->position.y >> 12;
    if (p->mFloorKind == kWindFloor && y >= -9800 && y <= 900) {
        // In whole units the lift is 10000 / (y + 1500): 50 at -1300, where it meets the constant
        // part, about 6.7 at 0 and 4.2 at 900. The divisor is at least 200 here, so it cannot
        // reach zero.
        const fx32 lift = y + 1300 < 0 ? 50 * U : fx32(40960000 / (y + 1500));
        // Gains an eighth of the lift each frame; a speed already above the lift is cut to it at
        // once.
        const fx32 next = p->velocity.y + lift / 8;
        p->velocity.y = next > lift ? lift : next;
    }
    if (p->mStep == 0 && anim_ended(p)) {
        anim_loop(p, kAnimCannon);
        p->mStep = 1;
    }
    return 1;
}

// ---- ST_WHIRL ----

s32 WhirlInit(Player* p) {
    p->ReleaseHeldActor();
    anim_once(p, 95);
    p->velocity.y = 0;
    p->gravity = 0;
    p->mAirborne = 1;
    view(p, PlayerCameraView::Whirl);
    const dActor_c* a = p->mActingActor.get();
    // For the whirl this word holds the height above the actor, so the player follows if the actor
    // moves.
    p->mEventMessage = a ? p->position.y - a->position.y : 0;
    p->mFlightSpeed = 0;
    voice(p, 38);
    return 1;
}

// Each frame pulls the player 5 percent closer to the actor's axis, turns it around that axis and
// raises it, until it passes the actor's whirl height or meets a ceiling. Losing the actor ends in
// a fall.
s32 WhirlMain(Player* p) {
    dActor_c* a = p->mActingActor.get();
    if (!a) {
        p->ChangeState(ST_FALL);
        return 1;
    }
    Vec3 offset{mul(p->position.x - a->position.x, 3891), 0, mul(p->position.z - a->position.z, 3891)};
    // The rise is kept in the flight speed word: the player is placed, not moved.
    fx32 vy = p->mFlightSpeed < kWhirlStart ? kWhirlStart : p->mFlightSpeed + kWhirlStep;
    if (vy > kWhirlTop) vy = kWhirlTop;
    p->mFlightSpeed = vy;
    p->mEventMessage = p->mEventMessage + vy < 0 ? 0 : p->mEventMessage + vy;
    if (p->mEventMessage > actor_whirl_height(a) || (p->mBgContacts & kBgCeiling)) {
        p->mPhase = 0;
        p->ChangeState(ST_SPIN);
        // Set after the state change so that it lasts; even a whirl cut short throws the player up
        // at 20 or more.
        p->velocity.y = vy < kSpinRise ? kSpinRise : vy;
        return 1;
    }
    p->mTurnRate = s16(p->mTurnRate + kWhirlSpinStep > kWhirlSpinTop ? kWhirlSpinTop : p->mTurnRate + kWhirlSpinStep);
    p->rotation[1] = u16(p->rotation[1] + p->mTurnRate);
    // The body may spin by up to 0x3000 a frame, but the path around the actor turns by at most
    // 4096, or 22.5 degrees.
    const u16 turn = u16(p->mTurnRate > 4096 ? 4096 : p->mTurnRate);
    const fx32 s = sin_of(turn), c = cos_of(turn);
    const Vec3 turned{mul(offset.x, c) + mul(offset.z, s), 0, mul(offset.z, c) - mul(offset.x, s)};
    const Vec3 next{a->position.x + turned.x, a->position.y + p->mEventMessage, a->position.z + turned.z};
    dBgCh_Gnd g;
    const Vec3 from{next.x, next.y + kWhirlProbeFrom, next.z};
    dBgCh_Gnd::SetPos(&g, &from, p);
    // The sideways step is taken only if the probe, started 100 above the new place, finds ground.
    // The rise goes ahead either way.
    if (dBgCh_Gnd::Check(&g)) {
        p->position.x = next.x;
        p->position.z = next.z;
    }
    p->position.y = next.y;
    if (p->mGroundY != kNoHeight && p->position.y < p->mGroundY) p->position.y = p->mGroundY;
    p->velocity.y = 0;
    return 1;
}

}  // namespace player_states
