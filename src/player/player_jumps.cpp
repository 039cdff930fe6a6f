// Leaving the ground and coming back: the jump with its three-step chain and
// its preconditions (the slope hop, pulling free of sand, the sand's drag),
// the air control and the air actions every airborne state shares, the
// per-character rising bodies, the fall and the landing.
#include "hosting/seats/slots.h"
#include "src/collision/bg_check.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/player/player_state_hosting.h"
#include "src/framework/scene.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr fx32 kSandStuck = U;                      // deeper than 1.0 the sand drags
constexpr fx32 kPullFreeDepth = 11 * U;
constexpr fx32 kThirdJumpSpeed = 20 * U, kJumpSpeedCap = 100 * U;
constexpr fx32 kGiantJump = 5120;                   // 1.25
constexpr fx32 kJumpKeep = 3276, kSandVertical = 2304;  // 0.8, 0.5625
constexpr fx32 kWallAhead = 100 * U, kWallAheadUp = 50 * U;
// Limits on the y of the floor normal, where 4096 is level ground. They correspond to slopes of
// about 30, 20 and 15 degrees; a larger limit makes a gentler slope count as too steep.
constexpr s32 kSlopeHopLimit = 3547, kSlopeHopLimit3 = 3844, kSlopeHopLimit45 = 3956;
constexpr fx32 kAirTop = 33 * U, kAirLeast = 10 * U, kLongAirTop = 60 * U;
constexpr fx32 kIntoWallSpeed = 3 * U, kBackwardsLoss = 2 * U, kBackwardsLossFrom = 16 * U;
constexpr fx32 kFallCap = 40 * U;
// Gravity per pass. The held value is -3.25 against -8.0, so a rise of 40.0 lasts about 12 passes
// with the button down and 5 without: this is what makes the jump height variable.
constexpr fx32 kRiseGravity = -8 * U, kHeldRiseGravity = -13312, kFallGravity = -4 * U, kFallLowest = -75 * U;
constexpr fx32 kFlightGravity = -2 * U, kFlightLowest = -153600;  // -37.5
constexpr fx32 kFlutterFrom = -8 * U, kFlutterCeiling = -32 * U, kFlutterEnd = 17 * U;
constexpr fx32 kFlutterRise = 3 * U / 4, kFlutterRiseUp = U, kFlutterKeep = 3840;  // 0.9375
constexpr u16 kChainWindow = 8;
constexpr fx32 kBiasSpeed = 28 * U;
constexpr u16 kLandingBias = 0x4000;
constexpr fx32 kLandTop = 32 * U, kLandRate = 4 * U, kSoftLanding = 30 * U;
constexpr fx32 kLongJumpRise = 30 * U, kLongJumpGravity = -2 * U, kLongJumpCap = 60 * U, kLongJumpGain = 6144;
constexpr fx32 kSideFlipAhead = 8 * U, kSideFlipRise = 62 * U;
constexpr fx32 kHopRise = 42 * U, kSlopeHopKeep = 3072, kSlopeHopSlow = U / 2;
constexpr fx32 kSpinFall = -16 * U, kSpinRise = 80 * U, kSpinHeldFall = -9 * U, kSpinFallFree = -12 * U;
constexpr u16 kSpinHeldTurn = 8192, kSpinTurn = 6144;
constexpr u32 kSpinCylinderFlag = 0x20;
constexpr fx32 kWaterJumpFall = 18 * U;
constexpr u16 kWallSlideTimer = 7;
constexpr u32 kSlidingSound = 226;  // on the floor's sound base
constexpr s32 kDustStick = 1536;
constexpr u32 kDustParticle = 179;
constexpr fx32 kDustProbe = 50 * U, kDustRaise = 25 * U;
constexpr fx32 kLaunchAhead = 64, kLaunchRise = 10 * U, kLaunchedAhead = 64 * U, kLaunchedRise = 8 * U;
constexpr u16 kLaunchTimer = 16;
constexpr fx32 kLaunchStopGround = 6144, kLaunchStopAir = U;  // 1.5, 1.0
constexpr s32 kLaunchHoldFrame = 46;
constexpr s64 kLaunchShakeFall = 3000 * s64(U);
constexpr fx32 kLaunchShake = 2000 * U;

// The game's jump tables: the three stages' vertical speeds, animations and
// landing animations.
s32 stage_speed(u8 stage) { return player_row(data_table<const s32>("player.jump_speeds"), stage % 3u); }
s32 stage_anim(u8 stage) { return player_row(data_table<const s32>("player.jump_anims"), stage % 3u); }
s32 stage_landing(u8 stage) { return player_row(data_table<const s32>("player.landing_anims"), stage % 3u); }

bool sinking_kind(s32 kind) { return kind >= 6 && kind <= 9; }

// What every jump start sets.
void jump_flags(Player* p) {
    // The start shared by the airborne states other than the chained jump. It resets mJumpStage,
    // which is why JumpInit sets its flags itself: it needs the old stage to work out the next.
    p->mSandJump = 0;
    p->mJumped = 1;
    p->mLongFallVoiced = 0;
    p->mJumpStage = 0;
    p->mAirborne = 1;
}

s32 to_landing(Player* p) {
    p->ChangeState(ST_LAND);
    return 1;
}

// The camera follows the local player only.
void* local_camera(const Player* p) {
    // Null for a player who is not the local one, so callers have to test the result before using
    // it.
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}

}  // namespace

// ---- The jump's preconditions and sounds ----

s32 Player::TrySlopeHop() {
    // A floor that belongs to an owner is exempt. Otherwise the hop happens when the normal's y is
    // at or under the class limit: 3900 hops on class 4 (3956) but not on class 3 (3844). A result
    // of 1 means that the state has changed and the caller must return at once.
    if (mWallCheck.sphere.floor.owner) return 0;
    const s32 c = mSlopeClass;
    const s32 limit = c == 3 ? kSlopeHopLimit3 : (c == 4 || c == 5) ? kSlopeHopLimit45 : kSlopeHopLimit;
    if (mFloorNormal.y > limit) return 0;
    ChangeState(ST_SLOPE_HOP);
    return 1;
}

s32 Player::TryPullFree() {
    if (mSinkDepth < kPullFreeDepth) return 0;
    ChangeState(ST_PULL_FREE);
    return 1;
}

void Player::ApplySinkToJump() {
    // Has to run after the vertical speed is set, since it scales it: 40.0 becomes 22.5. mSandJump
    // then tells LandInit not to push the player deeper on landing. With the grace flag the speeds
    // are kept, and a shallow depth is raised to 11.0, where TryPullFree takes over.
    if (mSinkDepth <= kSandStuck) return;
    if (!mSandJumpGrace) {
        horzSpeed /= 2;
        velocity.y = mul(velocity.y, kSandVertical);
        mSandJump = 1;
    } else if (mSinkDepth < kPullFreeDepth) {
        mSinkDepth = kPullFreeDepth;
    }
}

void Player::JumpSounds(u32 kind) {
    sound(this, mExtraBodyForm ? 160 : u32(mFloorSound + 48));
    const auto pairs = data_table<const u32[2]>("player.jump_voices");
    // One of two voices by a random bit. A kind beyond the table plays the floor sound and no
    // voice.
    if (kind < pairs.count) voice(this, pairs[kind][SceneRandom() & 1]);
}

// ---- Air control and air actions ----

void Player::AirControl(fx32 accel, fx32 decel) {
    // Without stick input the target stays 0 and the speed runs down at decel.
    fx32 target = 0, rate = decel;
    if (stick() > 0) {
        if (mBgContacts & kBgWall) {
            // The negated normal gives the heading straight into the wall. Within 45 degrees of it
            // the speed is held to 3.0, so that pushing against a wall does not build up speed.
            const u16 into = u16(cstd::atan2(-mWallNormal.x, -mWallNormal.z));
            if (AngleDiffAbs(motionAngle[1], into) < 0x2000 && horzSpeed > kIntoWallSpeed)
                horzSpeed = kIntoWallSpeed;
        }
        if (IsInState(ST_LONG_JUMP)) {
            // The long jump's target follows how well the stick lines up with the facing, forwards
            // or backwards: at 60 degrees the cosine is 0.5 and the 60.0 top becomes 30.0 before
            // character scaling. It does not drop under 10.0.
            const fx32 c = cos_of(u16(mDesiredYaw - s16(rotation[1])));
            target = mul(c < 0 ? -c : c, scaled(this, kLongAirTop));
            if (target < kAirLeast) target = kAirLeast;
        } else {
            target = ScaleByStick(scaled(this, kAirTop), scaled(this, kAirLeast));
        }
        rate = CurrentCharacter() == kGarro ? 2 * accel : accel;
        if (horzSpeed != 0) {
            u16 toward = u16(mDesiredYaw);
            // A stick more than 135 degrees away from the motion brakes instead of turning. The
            // heading is steered to the opposite angle and the target made negative, so with
            // motion 0 and stick 0x8000 the heading stays 0 and the speed passes through zero.
            if (AngleDiffAbs(motionAngle[1], toward) > 0x6000) {
                toward = u16(toward + 0x8000);
                target = -target;
            }
            ApproachAngle(&motionAngle[1], toward, 16, 0x100, 0);
        } else {
            // At a standstill there is no motion to turn, so the heading can jump to the stick.
            motionAngle[1] = u16(mDesiredYaw);
        }
    }
    ApproachLinear(&horzSpeed, target, rate);
    // An extra loss on top of the approach for fast motion at 90 degrees or more from the facing.
    if (AngleDiffAbs(motionAngle[1], rotation[1]) >= 0x4000 && horzSpeed >= kBackwardsLossFrom)
        horzSpeed -= kBackwardsLoss;
}

s32 Player::TryAirAction() {
    // Returns 1 when the state was changed or an action taken, and the caller must then end its
    // pass. 0 lets the caller go on with its own motion.
    if (CheckMouthHold()) return 1;
    if (pressed(kKeyCrouch)) {
        // The side flip flies with its back to the motion, so the half turn brings the facing
        // round before the next state starts. The attack path further down does the same.
        if (IsInState(ST_SIDE_FLIP)) rotation[1] = u16(rotation[1] + 0x8000);
        ChangeState(MouthHoldsKind6() ? ST_SPIT : ST_GROUND_POUND);
        return 1;
    }
    if (!pressed(kKeyAttack)) return 0;
    if (mHeldObj) {
        if (mHeldObj->actorFlags & 0x200) return 0;
        ChangeState(ST_THROW);
        return 1;
    }
    // The first two jumps of the chain hand the button to the ground attack; the third goes on to
    // the dive, tongue or punch below.
    if (IsInState(ST_JUMP) && mJumpStage < 2) return TryGroundAttack();
    if (in_any(this, {ST_FALL, ST_POLE_JUMP, ST_SLIDE_HOP, ST_BACK_FLIP, ST_LONG_JUMP, ST_WATER_JUMP})) return 0;
    if (IsInState(ST_SIDE_FLIP)) rotation[1] = u16(rotation[1] + 0x8000);
    motionAngle[1] = rotation[1];
    if (mGiantForm) {
        // Set before ChangeState so that the punch state finds its combo step ready.
        mComboStep = 2;
        ChangeState(ST_PUNCH);
    } else {
        ChangeState(CurrentCharacter() == kDinnet ? ST_TONGUE : ST_DIVE);
    }
    // Done after the state change, so the facing follows the motion angle that the new state left.
    rotation[1] = motionAngle[1];
    return 1;
}

s32 BgCh_Actr_GetHitActor(dBgCh_Actr* checker, Player* p) {
    if (!checker->HitCeiling()) return 0;
    // The owner is looked up again by its id, so an actor that no longer exists gives null and is
    // not called.
    dActor_c* owner = dActor_c::FindWithUniqueId(checker->sphere.ceiling.ownerId);
    if (!owner) return 0;
    slot_call<slot::OnHitFromUnderneath>(owner, p);
    return 1;
}

void Player::SpawnDustAt(const Vec3* at, bool probe_ground) {
    Vec3 feet = *at;
    if (probe_ground) {
        dBgCh_Gnd g;
        // The probe starts 50.0 above the given point, so ground slightly higher than the point is
        // found too. If nothing is found, the point's own height is used.
        const Vec3 from{at->x, at->y + kDustProbe, at->z};
        dBgCh_Gnd::SetPos(&g, &from, this);
        if (dBgCh_Gnd::Check(&g)) feet.y = g.height;
    }
    dPa_c::Spawn(kDustParticle, feet.x, feet.y + kDustRaise, feet.z);
}

void Player::LandingDust() { SpawnDustAt(&position, false); }

// yaw is the direction of flight and the facing is set opposite to it: 0x4000 gives a facing of
// 0xC000. LaunchedMain relies on that opposition when it lines the two up again. 0 means that the
// player's form rules the launch out.
s32 Player::StartLaunched(u16 yaw) {
    if (mExtraBodyForm || mFlightForm) return 0;
    motionAngle[1] = yaw;
    rotation[1] = u16(yaw - 0x8000);
    ChangeState(ST_LAUNCHED);
    return 1;
}

namespace player_states {

// ---- The jump ----

s32 JumpInit(Player* p) {
    // Cleared ahead of the two tests, because TryPullFree can enter the state whose Init sets it
    // to 1.
    p->mSandJump = 0;
    if (p->TrySlopeHop() || p->TryPullFree()) return 1;
    p->mJumped = 1;
    p->mLongFallVoiced = 0;
    // The chain: while the landing window set by LandInit is open the stage steps 0, 1, 2 and back
    // to 0, and otherwise it restarts at 0. Sand deeper than 1.0 or a held object also resets it.
    u8 stage = p->mLandTimer ? u8((p->mJumpStage + 1) % 3) : 0;
    if (p->mSinkDepth > kSandStuck || p->mHeldObj) stage = 0;
    // The third jump needs more than 20.0 of scaled speed unless the flight form is on. At stage 1
    // with a speed of 15.0, the next jump is a first one again.
    if (p->mGiantForm || (stage == 2 && !p->mFlightForm && p->horzSpeed <= scaled(p, kThirdJumpSpeed))) stage = 0;
    p->mJumpStage = stage;
    p->mAirborne = 1;
    if (p->mFlightForm == 1 && stage == 2) {
        p->mStep = 0;
        p->ChangeState(ST_FLY);
        return 1;
    }
    // A quarter of the forward speed goes into the height, so running at 32.0 adds 8.0. It is
    // taken before the cap and the 0.8 loss below are applied.
    fx32 rise = stage_speed(stage) + p->horzSpeed / 4;
    if (p->mGiantForm) rise = mul(rise, kGiantJump);
    p->SetVertSpeedByCharacter(rise);
    p->ApplySinkToJump();
    anim_once(p, p->mGiantForm ? 156 : stage_anim(stage));
    if (p->horzSpeed > scaled(p, kJumpSpeedCap)) p->horzSpeed = scaled(p, kJumpSpeedCap);
    // This 1 is the single flutter that RiseFlutter may spend during the jump; the third jump gets
    // none.
    p->mSubStep = p->CurrentCharacter() == kDinnet && stage != 2 ? 1 : 0;
    p->mStep = 0;
    p->mPoseFlag = 0;
    p->mEventFlag = 0;
    p->JumpSounds(stage);
    // Jumping keeps 0.8 of the speed, and a quarter of that when the motion is 90 degrees or more
    // off the facing: 50.0 becomes 40.0, then 10.0.
    p->horzSpeed = mul(p->horzSpeed, kJumpKeep);
    if (AngleDiffAbs(p->motionAngle[1], p->rotation[1]) > 0x3FFF) p->horzSpeed /= 4;
    // With a wall just ahead the jump goes straight up instead of into it.
    if (p->ProbeWallAhead(kWallAhead, kWallAheadUp)) {
        p->horzSpeed = 0;
        p->mStateFlags |= kStateFlagJump;
    }
    return 1;
}

// ---- The rising bodies (one per character through the game's table) ----

s32 RisePlain(Player* p) {
    const bool jump_held = held(kKeyJump);
    // Gravity is chosen anew on each pass, so letting go of the button in mid-rise shortens the
    // jump at once.
    if (p->velocity.y > 0) {
        p->gravity = jump_held ? kHeldRiseGravity : kRiseGravity;
    } else {
        p->gravity = p->ScaleDownForCharacter(kFallGravity);
        p->terminalVelocity = kFallLowest;
        if (p->mJumpStage == 1) anim_loop(p, 80);
    }
    // Comes last because it overrides both the rising and the falling values chosen above.
    if (p->mFlightForm && jump_held) {
        p->gravity = kFlightGravity;
        p->terminalVelocity = kFlightLowest;
    }
    return 1;
}

s32 RiseScuttle(Player* p) {
    const bool jump_held = held(kKeyJump);
    if (p->velocity.y > 0) return RisePlain(p);
    if (!jump_held) {
        // The button was released during the leg run, so the plain falling pose returns along with
        // the unscaled gravity.
        if (p->IsPlayingAnim(63)) anim_loop(p, 84);
        p->gravity = kFallGravity;
        p->terminalVelocity = kFallLowest;
        return 1;
    }
    anim_loop(p, 63, 4 * kOne);
    p->mEffectHandle3 = Sound::PlayLoopingAt(p->mEffectHandle3, 1, 24, &p->cameraPosition.x, 0);
    p->gravity = p->ScaleDownForCharacter(kFallGravity);
    p->terminalVelocity = kFallLowest;
    if (p->mFlightForm) {
        // Halves the gravity already scaled for the character, so it has to follow that line.
        p->gravity /= 2;
        p->terminalVelocity = kFlightLowest;
    }
    return 1;
}

s32 RiseFlutter(Player* p) {
    if (p->mBgContacts & (kBgCeiling | kBgCeilingHang)) {
        p->ChangeState(ST_FALL);
        return 1;
    }
    const bool jump_held = held(kKeyJump);
    // mStep 1 is the flutter itself. Before it, the jump rises and falls normally until the fall
    // is faster than 8.0 with the button held and the allowance in mSubStep unspent.
    if (p->mStep != 1) {
        if (p->velocity.y > 0) {
            p->gravity = jump_held ? p->ScaleDownForCharacter(-3 * U) : kRiseGravity;
        } else {
            p->gravity = p->ScaleDownForCharacter(kFallGravity);
            if (p->velocity.y < kFlutterFrom && jump_held && p->mSubStep == 1) {
                p->mStep = 1;
                p->gravity = 0;
                anim_loop(p, 63, 4 * kOne);
            }
        }
        return 1;
    }
    // Either end clears mSubStep as well, so the flutter cannot start again in the same jump.
    if (!jump_held || p->velocity.y >= kFlutterEnd) {
        p->mStep = 0;
        p->mSubStep = 0;
        anim_loop(p, 84);
        return 1;
    }
    if (p->mBgContacts & kBgCeiling) p->velocity.y = kFlutterCeiling;
    p->mEffectHandle3 = Sound::PlayLoopingAt(p->mEffectHandle3, 1, 24, &p->cameraPosition.x, 0);
    p->horzSpeed = mul(p->horzSpeed, kFlutterKeep);
    // Gravity was set to 0 when the flutter began, so this alone moves the vertical speed. From
    // -9.0 it takes 12 additions of 0.75 to reach 0 and 17 of 1.0 to reach the end value of 17.0.
    p->velocity.y += p->velocity.y < 0 ? kFlutterRise : kFlutterRiseUp;
    if (p->velocity.y >= kFlutterEnd) {
        p->mStep = 0;
        p->mSubStep = 0;
        anim_loop(p, 84);
    }
    return 1;
}

// ---- The fall and the landing ----

s32 FallInit(Player* p) {
    jump_flags(p);
    if (p->IsPlayingAnim(65)) {
        anim_loop(p, 68);
        p->mStep = 1;
    } else {
        anim_loop(p, 84);
        p->mStep = 0;
    }
    // The height that later fall distances are measured from.
    p->mFallTop = p->position.y;
    return 1;
}

s32 FallMain(Player* p) {
    p->AirControl(6144, 2048);
    // The ground is tested before the actions, so a button pressed on the landing pass does not
    // start an air move.
    if (!p->mAirborne) return to_landing(p);
    if (p->TryAirAction()) return 1;
    if (p->horzSpeed > scaled(p, kFallCap)) p->horzSpeed = scaled(p, kFallCap);
    p->AdvanceAnim();
    return 1;
}

s32 LandInit(Player* p) {
    p->PlayLandSound();
    // A normal landing on a sinking floor goes at least 30.0 deep. That is over the 11.0 of
    // TryPullFree, so a jump right away becomes a pull-free. A jump already slowed by sand is left
    // at its depth.
    if (!p->mSandJump && sinking_kind(p->mFloorKind) && p->mSinkDepth < kSoftLanding) p->mSinkDepth = kSoftLanding;
    const bool from_jump = p->WasInState(ST_JUMP);
    if (from_jump) {
        // Must be read before anim_once replaces the animation. A jump that ended in the falling
        // pose 84 does not open the chain window.
        const bool floated = p->IsPlayingAnim(84);
        anim_once(p, p->mGiantForm ? 155 : stage_landing(p->mJumpStage));
        if (!floated) p->mLandTimer = kChainWindow;
    } else if (p->WasInState(ST_FALL)) {
        anim_once(p, 85);
    } else if (p->WasInState(ST_SIDE_FLIP)) {
        anim_once(p, 78);
    } else if (p->WasInState(ST_BACK_FLIP)) {
        anim_once(p, 43);
        // The back flip travels against its facing; with the speed at 0 the heading can be set to
        // the facing without a visible turn.
        p->motionAngle[1] = p->rotation[1];
        p->horzSpeed = 0;
    } else if (p->WasInState(ST_POLE_JUMP) || p->WasInState(ST_HOP)) {
        anim_once(p, 81);
    } else if (p->WasInState(ST_LONG_JUMP)) {
        anim_once(p, 27);
    } else if (p->WasInState(ST_SPIN)) {
        anim_once(p, 96);
    } else {
        anim_once(p, 82);
    }
    if (stick() == 0 && (p->IsPlayingAnim(43) || p->IsPlayingAnim(76))) voice(p, 16);
    // Marks a landing from the third jump, which LandMain uses for the camera at the end.
    p->mStep = from_jump && p->mJumpStage == 2 ? 1 : 0;
    p->mTimer = 2;
    if (p->CheckFallDamage() != 2 && !p->mSunk) p->LandEffects();
    return 1;
}

// The order matters: slipping downhill wins over everything, then a new jump, then holds and
// attacks, and the slowdown and the way back to walking come last.
s32 LandMain(Player* p) {
    if (p->IsSlippingDownhill()) {
        p->StartSlide(3);
        p->SlideOnSlope(4 * U);
        return 1;
    }
    if (stick() >= kDustStick) p->KeepDust();
    if (p->mStateFlags & kFlagNoGroundAction) {
        // A landing jump request still waiting in the flag is discarded while ground actions are
        // barred, so it does not fire later.
        p->mStateFlags &= ~kFlagLanded;
    } else if (pressed(kKeyJump) || (p->mStateFlags & kFlagLanded)) {
        p->mStateFlags &= ~kFlagLanded;
        // Holding crouch repeats the long jump, unless the ground is marked steep or the speed is
        // negative.
        if (p->WasInState(ST_LONG_JUMP) && held(kKeyCrouch) && !(p->mStateFlags & kFlagSteep) &&
            p->horzSpeed >= 0) {
            p->ChangeState(ST_LONG_JUMP);
            return 1;
        }
        if (p->IsPlayingAnim(78)) p->rotation[1] = p->motionAngle[1];
        // Closing the window makes JumpInit start at the first stage while something is held.
        if (p->mHeldObj) p->mLandTimer = 0;
        p->ChangeState(ST_JUMP);
        return 1;
    }
    if (p->CheckMouthHold()) return 1;
    if (pressed(kKeyAttack) && p->TryGroundAttack()) return 1;
    const fx32 target = p->WasInState(ST_BACK_FLIP) ? 0 : Player::ScaleByStick(scaled(p, kLandTop), 0);
    ApproachLinear(&p->horzSpeed, target, kLandRate);
    if (p->mTimer == 0) {
        // With the stick at rest the landing animation is allowed to finish; other landings than
        // the jump's also stop dead. Moving the stick cuts the animation short after the 2-count
        // timer.
        if (stick() == 0 && !anim_ended(p)) {
            if (!p->WasInState(ST_JUMP)) p->horzSpeed = 0;
        } else if (p->IsPlayingAnim(27)) {
            anim_once(p, 46);
        } else {
            if (p->IsPlayingAnim(78)) p->rotation[1] = u16(p->rotation[1] + 0x8000);
            if (stick() && AngleDiffAbs(u16(p->mDesiredYaw), p->motionAngle[1]) > 0x3FFF) {
                // The facing already suits the stick, so the speed's sign is flipped and the
                // heading set to the facing below: motion 0x8000 at 5.0 becomes motion 0 at -5.0,
                // the same travel.
                if (AngleDiffAbs(u16(p->mDesiredYaw), p->rotation[1]) < 0x4000) p->horzSpeed = -p->horzSpeed;
                else p->rotation[1] = p->motionAngle[1];
            }
            p->motionAngle[1] = p->rotation[1];
            if (p->mStep == 1 && p->horzSpeed >= scaled(p, kBiasSpeed))
                if (void* camera = local_camera(p)) camera_landing_bias(camera, kLandingBias);
            p->ChangeState(ST_WALK);
            return 1;
        }
    }
    p->AdvanceAnim();
    return 1;
}

// ---- The other jumps ----

s32 LongJumpInit(Player* p) {
    // Preconditions first, as in JumpInit, since they may replace the jump by another state. A
    // giant player gets the ordinary jump instead.
    p->mSandJump = 0;
    if (p->TrySlopeHop()) return 1;
    if (p->mGiantForm) return p->ChangeState(ST_JUMP);
    if (p->TryPullFree()) return 1;
    jump_flags(p);
    anim_once(p, 26);
    p->velocity.y = kLongJumpRise;
    p->ApplySinkToJump();
    p->gravity = kLongJumpGravity;
    // Half as much speed again, up to 60.0: 30.0 becomes 45.0 and 44.0 is cut to 60.0. In deep
    // sand ApplySinkToJump has already halved the speed that is multiplied here.
    const fx32 speed = mul(p->horzSpeed, kLongJumpGain);
    p->horzSpeed = speed > kLongJumpCap ? kLongJumpCap : speed;
    p->JumpSounds(0);
    voice(p, 4);
    return 1;
}

s32 LongJumpMain(Player* p) {
    // There is no call to TryAirAction, so attack and crouch do nothing during a long jump.
    p->AirControl(6144, 2048);
    if (!p->mAirborne) return to_landing(p);
    p->AdvanceAnim();
    return 1;
}

s32 SideFlipInit(Player* p) {
    p->mSandJump = 0;
    if (p->TrySlopeHop()) return 1;
    if (p->mGiantForm) return p->ChangeState(ST_JUMP);
    if (p->TryPullFree()) return 1;
    jump_flags(p);
    p->horzSpeed = kSideFlipAhead;
    p->velocity.y = kSideFlipRise;
    p->ApplySinkToJump();
    anim_once(p, 77);
    // The motion takes the stick's heading and the facing its opposite; TryAirAction and LandMain
    // undo this half turn when they leave the flip.
    p->motionAngle[1] = u16(p->mDesiredYaw);
    p->rotation[1] = u16(p->mDesiredYaw - 0x8000);
    p->JumpSounds(0);
    return 1;
}

// The Main of the side flip, the slide hop, the back flip, the water jump and
// the pole jump.
s32 AirMain(Player* p) {
    BgCh_Actr_GetHitActor(&p->mWallCheck, p);
    // Once the water jump falls, its speed is fixed at 18.0 and the stick has no say.
    if (p->IsInState(ST_WATER_JUMP) && p->velocity.y < 0) p->horzSpeed = kWaterJumpFall;
    else p->AirControl(6144, 2048);
    if (!p->mAirborne) return to_landing(p);
    const bool slide_hop = p->IsInState(ST_SLIDE_HOP);
    if (!slide_hop) {
        if (held(kKeyCrouch) && p->IsInState(ST_BACK_FLIP)) p->rotation[1] = p->motionAngle[1];
        if (p->TryAirAction()) return 1;
    } else if (anim_ended(p)) {
        anim_loop(p, 84);
    }
    p->gravity = kFallGravity;
    // The lighter gravity goes with the held button, but the two flips and the slide hop get it
    // regardless, so their height does not depend on the button.
    if (p->velocity.y > 0 &&
        (held(kKeyJump) || in_any(p, {ST_SIDE_FLIP, ST_SLIDE_HOP, ST_BACK_FLIP})))
        p->gravity = kHeldRiseGravity;
    if (p->velocity.y < 0 && p->CurrentCharacter() == kGarro && p->IsInState(ST_BACK_FLIP)) {
        // A zero mPhase tells SpinInit not to launch upward, so the spin takes over from the fall
        // as it is.
        p->mPhase = 0;
        p->ChangeState(ST_SPIN);
        return 1;
    }
    if (p->IsInState(ST_SIDE_FLIP) && anim_passes(p, 16)) sound(p, 15);
    p->AdvanceAnim();
    return 1;
}

s32 HopInit(Player* p) {
    jump_flags(p);
    anim_once(p, 86);
    for (int i = 0; i < 3; ++i) p->rotation[i] = p->motionAngle[i];
    p->velocity.y = kHopRise;
    p->horzSpeed = 0;
    return 1;
}

s32 HopMain(Player* p) {
    if (!p->mAirborne) return to_landing(p);
    p->AdvanceAnim();
    return 1;
}

s32 SlopeHopInit(Player* p) {
    // TrySlopeHop is not repeated here: it is what enters this state, and the same slope would
    // pass its test again.
    if (p->TryPullFree()) return 1;
    jump_flags(p);
    anim_once(p, 83);
    p->velocity.y = kHopRise;
    p->ApplySinkToJump();
    if (p->horzSpeed > 0) p->horzSpeed = mul(p->horzSpeed, kSlopeHopKeep);
    p->JumpSounds(0);
    return 1;
}

s32 SlopeHopMain(Player* p) {
    ApproachLinear(&p->horzSpeed, 0, kSlopeHopSlow);
    if (!p->mAirborne) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    if (pressed(kKeyAttack)) {
        // A giant player just turns to the motion and carries on hopping.
        p->rotation[1] = p->motionAngle[1];
        if (!p->mGiantForm) {
            p->ChangeState(p->CurrentCharacter() == kDinnet ? ST_TONGUE : ST_DIVE);
            return 1;
        }
    }
    p->AdvanceAnim();
    return 1;
}

s32 PullFreeInit(Player* p) {
    p->mSandJump = 1;
    anim_once(p, 83);
    p->mSubStep = 0;
    p->velocity.y = 0;
    p->mAirborne = 1;
    return 1;
}

s32 PullFreeMain(Player* p) {
    // Six steps raise the player by 4.8, 4.0, 3.2, 2.4, 1.6 and 0.8, 16.8 together, so a depth of
    // 30.0 ends at 13.2.
    if (p->mSubStep >= 6) return to_landing(p);
    ++p->mSubStep;
    const fx32 rise = (56 - 8 * p->mSubStep) * U / 10;  // 5.6 - 0.8 n
    p->mSinkDepth -= rise;
    // 4352 is 1.0625, just over the 1.0 at which sand begins to drag, so the next jump is still
    // slowed.
    if (p->mSinkDepth < 4352) p->mSinkDepth = 4352;
    p->AdvanceAnim();
    return 1;
}

s32 SpinInit(Player* p) {
    jump_flags(p);
    anim_loop(p, 95);
    p->terminalVelocity = kSpinFall;
    // A nonzero mPhase asks for a launch of 80.0; with zero the current vertical speed is kept.
    if (p->mPhase) {
        p->velocity.y = kSpinRise;
        p->JumpSounds(2);
    }
    // SpinCleanup takes this bit off again, leaving the cylinder's other kind bits untouched.
    p->mBodyCyl.kind |= kSpinCylinderFlag;
    if (void* camera = local_camera(p)) camera_spin_view(camera);
    return 1;
}

s32 SpinMain(Player* p) {
    p->AirControl(4096, 4096);
    // Holding jump turns faster, 45 degrees a pass against 33.75, and limits the fall to 9.0
    // instead of 12.0.
    if (held(kKeyJump)) {
        p->rotation[1] = u16(p->rotation[1] + kSpinHeldTurn);
        p->terminalVelocity = kSpinHeldFall;
    } else {
        p->rotation[1] = u16(p->rotation[1] + kSpinTurn);
        p->terminalVelocity = kSpinFallFree;
    }
    if (!p->mAirborne) {
        // The spin leaves the facing at an arbitrary angle, so it is set to the motion before the
        // landing.
        p->rotation[1] = p->motionAngle[1];
        return to_landing(p);
    }
    p->AdvanceAnim();
    return 1;
}

s32 SpinCleanup(Player* p) {
    p->mBodyCyl.kind &= ~kSpinCylinderFlag;
    return 1;
}

s32 WallSlideInit(Player* p) {
    anim_loop(p, 41);
    p->horzSpeed = 0;
    // Cuts a rise short but keeps a fall going at its speed.
    if (p->velocity.y > 0) p->velocity.y = 0;
    p->mTimer = kWallSlideTimer;
    return 1;
}

s32 WallSlideMain(Player* p) {
    // The start of the fall moves down with the player, so the distance slid along the wall does
    // not count as fallen.
    p->mFallTop = p->position.y;
    if (!p->mAirborne) {
        p->PlayLandSound();
        p->ChangeState(ST_WALK);
        return 1;
    }
    p->KeepDust();
    p->mFootstepHandle =
        Sound::PlayLoopingAt(p->mFootstepHandle, 0, u32(p->mFloorSound) + kSlidingSound, &p->cameraPosition.x, 0);
    if (pressed(kKeyJump)) {
        // Within the first 7 counts the kick uses the stored yaw; later it leaves from the current
        // facing. The jump is tested before the loss of the wall, so it still works on the pass
        // where contact ends.
        if (p->mTimer) p->rotation[1] = u16(p->mWallKickYaw);
        p->ChangeState(ST_WALL_JUMP);
        return 1;
    }
    if (!(p->mBgContacts & kBgWall)) {
        p->ChangeState(ST_FALL);
        return 1;
    }
    p->AdvanceAnim();
    return 1;
}

// Pushed away backwards: a short flight at a fixed speed, bounces that lose
// two thirds, and the walk once stopped at the animation's end.
s32 LaunchedInit(Player* p) {
    anim_once(p, 19);
    p->horzSpeed = kLaunchAhead;
    p->velocity.y = kLaunchRise;
    p->mTimer = kLaunchTimer;
    p->mSubStep = 0;
    p->mEventFlag = 0;
    p->mLaunchVy = p->velocity.y;
    return 1;
}

s32 LaunchedMain(Player* p) {
    // While the timer runs, both speeds are rewritten on each pass, which makes the flight
    // straight. The return also skips the animation and the update of mLaunchVy.
    if (p->mTimer) {
        p->horzSpeed = kLaunchedAhead;
        p->velocity.y = kLaunchedRise;
        return 1;
    }
    if (!p->mAirborne) {
        if (p->mLaunchVy < 0) {
            const fx32 bounce = -p->mLaunchVy / 3;
            p->velocity.y = bounce <= U ? 0 : bounce;
        }
        // Sounds and shake belong to the first landing; later bounces stay silent. The height
        // difference is taken in 64 bits so that distant positions cannot overflow it.
        if (!p->mEventFlag) {
            p->mEventFlag = 1;
            sound(p, u32(p->mFloorSound + 80));
            voice(p, 17);
            if (s64(p->mFallTop) - s64(p->position.y) > kLaunchShakeFall)
                camera_shake_by_proximity(&p->position, kLaunchShake);
        }
        ApproachLinear(&p->horzSpeed, 0, kLaunchStopGround);
    } else {
        ApproachLinear(&p->horzSpeed, 0, kLaunchStopAir);
    }
    if (p->horzSpeed != 0 || p->mAirborne) {
        // The pose is held at this frame for as long as the player moves or is in the air. Coming
        // to rest clears the hold and lets the animation end.
        if (anim_passes(p, kLaunchHoldFrame)) p->mSubStep = 1;
    } else {
        p->mSubStep = 0;
        if (anim_ended(p)) {
            // The motion ran opposite to the facing, so half a turn makes both agree with the way
            // the player already faces.
            const u16 yaw = u16(p->motionAngle[1] - 0x8000);
            p->motionAngle[1] = p->rotation[1] = yaw;
            p->ChangeState(ST_WALK);
            return 1;
        }
    }
    if (p->mSubStep == 0) p->AdvanceAnim();
    p->mLaunchVy = p->velocity.y;
    return 1;
}

}  // namespace player_states
