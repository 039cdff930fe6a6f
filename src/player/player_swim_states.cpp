// The swimming states: under water with the stroke machine (entering, idle,
// stroke, glide, kick, the attack and its grab, caught, swimming with a held
// actor and the throw under water), at the surface (or walking on the bottom
// in the big forms), and the jump from the surface.
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Drives the player in water through three states. In the underwater state, mStep selects a mode
// that adjusts mSwimSpeed; the main routine then splits that speed into horizontal and vertical
// parts, adds buoyancy and runs the surface step. The extra-body and giant forms use the surface
// state instead, which sends other forms under water. Jumping, or losing the ground, leads from
// there to the surface jump and back. The states share mStep and mInWater, and the surface state
// must set mStep before the jump, because the jump's init reads it.
constexpr fx32 U = kOne;
// Values of mStep during ST_SWIM, dispatched by swim_mode. Strokes, kicks and attacks are started
// through Player calls such as StartSwimStroke rather than by writing mStep here.
enum SwimMode : u8 {
    kEntering = 0, kIdle = 1, kStroke = 2, kGlide = 3, kKick = 4, kWindUp = 5, kGrab = 6, kCaught = 7,
    kHolding = 8, kThrowing = 9,
};
constexpr u32 kCarryPose = 0x4000, kHeld = 0x100;
constexpr u16 kChitterboThief = 267, kChitterboStar = 268;
constexpr fx32 kSwimFall = -12 * U;
constexpr u16 kStraightDown = 0xC000;
constexpr u16 kIdleTimer = 30, kHoldFrames = 240;
constexpr s32 kHoldSong = 51;
constexpr fx32 kBubblesAbove = 50 * U;
// The normal's y must lie within 1025 to 1823 inclusive, which leaves out both flat floor and a
// vertical wall.
constexpr fx32 kPushNormalLow = 1025, kPushNormalHigh = 1823, kPushBelowSurface = 200 * U, kPushDrop = 8 * U;
constexpr fx32 kSurfaceGravity = -6144, kSurfaceFall = -20 * U, kSurfaceTop = 20 * U;
constexpr fx32 kLeaveAbove = 10 * U, kSurfaceLine = 80 * U, kJumpOffGround = 50 * U;
constexpr fx32 kAirGravity = -4 * U, kAirFall = -75 * U;
constexpr fx32 kNearSurfaceGiant = 210 * U, kNearSurface = 70 * U;

bool stroke_held() { return held(kKeyJump | kKeyRun) != 0; }

// Null for a player who is not the local one, so another player's dive leaves this machine's
// camera alone.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

void approach(fx32* v, fx32 target, fx32 rate) { ApproachLinear(v, target, rate); }

// Mode 3 of step 4: a shallow sloped wall under water with the player still
// pushes it off (along the polygon's facing, reversed).
void push_off_slope(Player* p) {
    if (p->mSwimSpeed != 0 || p->mWaterY == kNoHeight) return;
    const Vec3* n = nullptr;
    // When both contacts are reported, the wall's normal wins over the floor's.
    if (p->mBgContacts & kBgWall) n = &p->mWallNormal;
    else if (p->mBgContacts & kBgGround) n = &p->mFloorNormal;
    if (!n || n->y < kPushNormalLow || n->y > kPushNormalHigh) return;
    // Widening to 64 bits keeps the subtraction from overflowing. More than 200 units below the
    // surface there is no push.
    if (s64(p->mWaterY) - p->position.y > kPushBelowSurface) return;
    const s32* distance = data_binding<const s32>("player.swim_push_distance");
    // The height is rebuilt from the previous position, so this frame's own vertical movement is
    // dropped and the player sinks 8 units.
    p->position.y = p->mPrevPos.y - kPushDrop;
    const u16 facing = u16(cstd::atan2(n->x, n->z));
    // Adding 0x8000 is half a turn in 16-bit angles, and the cast wraps it: a facing of 0xC000
    // becomes 0x4000.
    p->position = ahead(p->position, u16(facing + 0x8000), distance ? *distance : 0);
}

// Both kGrab and kCaught end here. The 240 count is the limit after which kHolding lets the actor
// go; the song is left to the caller, since just kCaught starts it.
void hold_caught(Player* p) {
    p->mStep = kHolding;
    p->mTimer = kHoldFrames;
    if (dActor_c* a = p->mHeldObj) a->actorFlags |= kCarryPose;
    anim_loop(p, 176);
}

// Clearing mSwimMusic here stops SwimCleanup from ending the same song a second time.
void end_hold_song(Player* p) {
    p->EndStateSong(kHoldSong);
    p->mSwimMusic = 0;
}

// Step 4 of ST_SWIM: 1 when the state changed.
s32 swim_mode(Player* p) {
    // A result of 1 makes SwimMain stop at once, before it moves the player by a speed that
    // belongs to the state just left.
    switch (p->mStep) {
    case kEntering:
        p->motionAngle[0] = kStraightDown;
        p->rotation[0] = p->rotation[2] = 0;
        p->mTurnRate = 0;
        // SwimInit stored the falling speed here, and it must die away before control is given:
        // from -60 units, steps of 5 take 12 calls.
        approach(&p->mSwimSpeed, 0, 5 * U);
        if (p->IsPlayingAnim(167) && anim_ended(p)) anim_loop(p, 168);
        if (p->mSwimSpeed == 0) {
            p->mStep = kIdle;
            p->motionAngle[0] = 0;
            p->mTimer = kIdleTimer;
        }
        return 0;
    case kIdle: {
        // While the timer runs the swimmer coasts, losing an eighth of a unit per call; afterwards
        // the loss is four times as large.
        approach(&p->mSwimSpeed, 0, p->mTimer ? U / 8 : U / 2);
        // 0x1000 is 22.5 degrees. The signed cast matters: a pitch of 0xF000 counts as -0x1000 and
        // does not get the triple speed.
        const fx32 speed = s16(p->rotation[0]) >= 0x1000 ? 3 * U : p->mTurnRate ? 2 * U : U;
        // The idle's own start (animation 171) plays out first.
        if (!p->IsPlayingAnim(171) || anim_ended(p)) anim_loop(p, 168, speed);
        if (p->CheckLeaveWater()) return 1;
        // Attack is tested first, so it wins when both keys are down.
        if (pressed(kKeyAttack)) p->StartSwimAttack();
        else if (stroke_held()) p->StartSwimStroke();
        return 0;
    }
    case kStroke:
        // The stroke pushes twice: gently while the timer is 10 or more, and three times as hard
        // below 5. From 9 to 5 the speed is left as it is.
        if (p->mTimer >= 10) approach(&p->mSwimSpeed, p->ScaleBySwimFactor(16 * U), U / 2);
        else if (p->mTimer < 5) approach(&p->mSwimSpeed, p->ScaleBySwimFactor(16 * U), 3 * U / 2);
        // Letting go during the last 10 counts is remembered even if the key is pressed again.
        // When the stroke ends, a set bit gives a kick and a clear bit a glide.
        if (p->mTimer < 10 && !stroke_held()) p->mSubStep |= 1;
        if (p->mTimer == 0 && p->IsPlayingAnim(169) && anim_ended(p)) {
            if (p->mSubStep & 1) p->StartSwimKick();
            else p->mStep = kGlide;
        }
        return 0;
    case kGlide:
        approach(&p->mSwimSpeed, p->ScaleBySwimFactor(12 * U), U / 8);
        if (p->CheckLeaveWater()) return 1;
        if (!stroke_held()) {
            p->StartSwimKick();
        } else if (!p->IsPlayingAnim(166)) {
            anim_loop(p, 166);
            sound(p, 21);
        }
        return 0;
    case kKick:
        approach(&p->mSwimSpeed, 0, U / 4);
        if (p->CheckLeaveWater()) return 1;
        // A held key cuts the kick short as soon as the timer is 0; otherwise the kick animation
        // plays out and the swimmer idles.
        if (p->mTimer == 0 && stroke_held()) p->StartSwimStroke();
        else if (p->IsPlayingAnim(170) && anim_ended(p)) p->StartSwimIdle();
        return 0;
    case kWindUp:
        if (p->mTimer == 0) p->StartSwimTurn();
        return 0;
    case kGrab: {
        const s32 f = anim_frame(p);
        // The grab can hit on frames 5 to 7. The cylinder is registered again on each of those
        // frames.
        if (f >= 5 && f <= 7) {
            p->SetPunchCylinder(1);
            dCc_c::Register(&p->mAttackCyl);
        }
        if (p->mTimer >= 5) approach(&p->mSwimSpeed, p->ScaleBySwimFactor(16 * U), U);
        else if (p->mTimer == 0) approach(&p->mSwimSpeed, 0, U / 2);
        if (anim_ended(p)) {
            if (p->mHeldObj) hold_caught(p);
            else p->StartSwimIdle();
        }
        return 0;
    }
    case kCaught:
        if (anim_ended(p)) {
            hold_caught(p);
            // The flag records that the song is running, so that SwimCleanup can end it if the
            // state is left in the middle of holding.
            p->StartStateSong(kHoldSong);
            p->mSwimMusic = 1;
        }
        return 0;
    case kHolding:
        approach(&p->mSwimSpeed, p->ScaleBySwimFactor(30 * U), U / 4);
        // The actor stays held while the throw animation starts; kThrowing lets it go at frame 13.
        // Attack also wins over a timer that runs out on the same frame.
        if (pressed(kKeyAttack) && p->mHeldObj) {
            anim_once(p, 177);
            p->mStep = kThrowing;
            end_hold_song(p);
        } else if (p->mTimer == 0 || !p->mHeldObj) {
            p->ReleaseHeldActor();
            p->StartSwimIdle();
            end_hold_song(p);
        }
        if (anim_frame(p) == 0) sound(p, 21);
        return 0;
    case kThrowing:
        if (anim_passes(p, 13)) p->ThrowHeldActor();
        if (anim_ended(p)) p->StartSwimIdle();
        return 0;
    default: return 0;
    }
}

}  // namespace

namespace player_states {

// ---- ST_SWIM ----

s32 SwimInit(Player* p) {
    p->ReleaseHeldActor();
    voice(p, 46);
    anim_once(p, 167);
    p->mStep = kEntering;
    p->gravity = 0;
    p->terminalVelocity = kSwimFall;
    p->mInWater = 1;
    if (void* c = local_camera(p)) camera_enter_player_view(c, p, PlayerCameraView::Water, 0);
    // The vertical speed must be saved here, before it is cleared below, because kEntering slows
    // the dive down from it.
    p->mSwimSpeed = p->velocity.y;
    p->mTurnRate = 0;
    p->mSubStep = 0;
    p->mEventFlag = 0;
    p->mLandTimer = 0;
    p->horzSpeed = 0;
    p->velocity.y = 0;
    return 1;
}

s32 SwimMain(Player* p) {
    // The comma runs ChangeState and then returns 1. The form is tested before health and water,
    // so an extra-body player goes to the surface state without either test here.
    if (p->mExtraBodyForm) return p->ChangeState(ST_SWIM_SURFACE), 1;
    if (p->GetHealth() <= 0) return p->Die(8), 1;
    if (!p->RefindWaterSurface()) {
        p->mInWater = 0;
        return p->ChangeState(ST_FALL), 1;
    }
    p->mFallTop = p->position.y;
    if (p->UpdateAir()) return 1;
    p->mRollTarget = s16(p->rotation[2]);
    p->SteerSwimYaw();
    p->SteerSwimPitch();
    if (p->mLandTimer)
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 205, p->position.x, p->position.y + kBubblesAbove,
                                               p->position.z, nullptr, nullptr);
    push_off_slope(p);
    if (swim_mode(p)) return 1;
    // This has to follow swim_mode to use the new speed. Buoyancy is added afterwards because the
    // split writes velocity.y.
    p->SplitSwimSpeed(p->mSwimSpeed, &p->horzSpeed, &p->velocity.y);
    p->velocity.y += p->GetBuoyancySpeed();
    if (!p->SwimSurfaceStep()) p->AdvanceAnim();
    return 1;
}

// The three swimming states' Cleanup: the held actor's song ends.
s32 SwimCleanup(Player* p) {
    // The flag is still set when the state ends without passing through end_hold_song, for example
    // when the water is lost while holding.
    if (p->mSwimMusic) {
        p->mSwimMusic = 0;
        p->EndStateSong(kHoldSong);
    }
    return 1;
}

// ---- ST_SWIM_SURFACE ----

s32 SwimSurfaceInit(Player* p) {
    // These two actors are let go when surfacing, flags and pointer together; another held actor
    // stays in hand.
    if (dActor_c* a = p->mHeldObj; a && (a->profileId == kChitterboThief || a->profileId == kChitterboStar)) {
        a->actorFlags &= ~(kCarryPose | kHeld);
        p->mHeldObj = nullptr;
    }
    voice(p, 46);
    p->gravity = kSurfaceGravity;
    p->terminalVelocity = kSurfaceFall;
    p->mInWater = 1;
    if (p->horzSpeed > kSurfaceTop) p->horzSpeed = kSurfaceTop;
    return 1;
}

s32 SwimSurfaceMain(Player* p) {
    if (p->UpdateAir()) return 1;
    // The constants combine to 70 units: with the water at 500, a player above 430 walks. The
    // missing-surface marker is tested first so that it is not used as a height.
    if (p->mWaterY == kNoHeight || s64(p->position.y) - kLeaveAbove > s64(p->mWaterY) - kSurfaceLine) {
        p->mInWater = 0;
        return p->ChangeState(ST_WALK), 1;
    }
    if (pressed(kKeyJump)) {
        // 0 asks SurfaceJumpInit for a real jump; 1, set below, means the ground fell away and the
        // vertical speed is kept.
        p->mStep = 0;
        return p->ChangeState(ST_SURFACE_JUMP), 1;
    }
    if (p->mAirborne && (p->mGroundY == kNoHeight || s64(p->position.y) - p->mGroundY > kJumpOffGround)) {
        p->mStep = 1;
        return p->ChangeState(ST_SURFACE_JUMP), 1;
    }
    if (!p->mExtraBodyForm && !p->mGiantForm) return p->ChangeState(ST_SWIM), 1;
    p->GiantRipple();
    fx32 target = 0;
    if (stick()) {
        ApproachAngle(&p->motionAngle[1], u16(p->mDesiredYaw), 8, 4096, 128);
        target = Player::ScaleByStick(20 * U, U);
    }
    approach(&p->horzSpeed, target, U);
    p->rotation[1] = p->motionAngle[1];
    if (p->mGiantForm) {
        // Standing loops 160, the stick plays 159 once and then loops 158, and letting go of 158
        // plays 157 before 160 returns. Releasing during 159 goes straight to 160.
        if (stick() == 0) {
            if (p->IsPlayingAnim(158)) anim_once(p, 157);
            else if (!p->IsPlayingAnim(157) || anim_ended(p)) anim_loop(p, 160);
        } else if (p->IsPlayingAnim(160)) {
            anim_once(p, 159);
        } else if (!p->IsPlayingAnim(159) || anim_ended(p)) {
            anim_loop(p, 158, 2 * stick());
        }
    } else if (p->horzSpeed != 0) {
        // The animation runs at an eighth of the speed but not below a quarter: 20 units give 2.5,
        // while 1 unit would give 0.125 and is raised to 0.25.
        const fx32 speed = p->horzSpeed / 8;
        anim_loop(p, 72, speed < U / 4 ? U / 4 : speed, from_current(p));
        if (anim_passes(p, 4) || anim_passes(p, 19))
            Sound::PlayAtPosition(0, 170, &p->cameraPosition.x, p->horzSpeed);
    } else {
        anim_loop(p, 71);
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_SURFACE_JUMP ----

s32 SurfaceJumpInit(Player* p) {
    p->mJumped = 1;
    p->mInWater = 1;
    p->mAirborne = 1;
    if (p->mStep == 0) {
        // The table's speeds are stored divided by 32, so an entry of 1000 becomes 32000.
        p->velocity.y = player_row(data_table<const s32>("player.surface_jump_speeds"),
                                   Player::CharacterColumn(p->CurrentCharacter())) *
                        32;
        anim_once(p, 83);
    } else {
        anim_once(p, 84);
    }
    sound(p, 168);
    p->mSubStep = 0;
    return 1;
}

s32 SurfaceJumpMain(Player* p) {
    if (p->UpdateAir()) return 1;
    if (p->mExtraBodyForm && (p->mBgContacts & kBgCeiling)) BgCh_Actr_GetHitActor(&p->mWallCheck, p);
    if (!p->mExtraBodyForm && !p->mGiantForm) return p->ChangeState(ST_SWIM), 1;
    // Sub-step 0 covers the time in the air; 1 waits for the landing animation.
    if (p->mSubStep == 0) {
        fx32 target = 0;
        if (stick()) {
            target = Player::ScaleByStick(20 * U, U);
            ApproachAngle(&p->motionAngle[1], u16(p->mDesiredYaw), 32, 4096, 16);
        }
        p->rotation[1] = p->motionAngle[1];
        approach(&p->horzSpeed, target, U / 4);
        const fx32 near = p->mGiantForm ? kNearSurfaceGiant : kNearSurface;
        // Deep enough under water, the weak pull and the slow fall limit apply. With the surface
        // at 300, that means below 230, or below 90 for the giant form.
        if (p->mWaterY != kNoHeight && s64(p->position.y) + near < p->mWaterY) {
            p->gravity = kSurfaceGravity;
            p->terminalVelocity = kSurfaceFall;
        } else {
            p->gravity = kAirGravity;
            p->terminalVelocity = kAirFall;
        }
        if (!p->mAirborne) {
            sound(p, 169);
            const bool giant = p->mGiantForm;
            dPa_c::Spawn(giant ? 92 : 215, p->position.x, p->position.y + (giant ? 25 : 50) * U, p->position.z);
            // With the stick pushed, the landing animation is skipped and the speed kept.
            // Otherwise the player stops and plays 82 after a fall or 85 after a jump.
            if (stick()) return p->ChangeState(ST_SWIM_SURFACE), 1;
            p->horzSpeed = 0;
            anim_once(p, p->mStep == 1 ? 82 : 85);
            p->mSubStep = 1;
        }
    } else if (anim_ended(p)) {
        return p->ChangeState(ST_SWIM_SURFACE), 1;
    }
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states
