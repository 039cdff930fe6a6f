// Riding the interaction target over the ground (the shell ride) and hanging
// on to a flying actor that lifts the player (the hang-on), with the hint the
// hang shows when the flight carries the player far down.
#include "hosting/seats/slots.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/message/text_box.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

// Runs two player states, each as an Init, Main and Cleanup trio whose Main is a small step
// machine on mStep. The ride uses step 0 on the ground and step 1 in the air, and checks ceilings
// and walls before either. The hang climbs to a target height, then flies forward with a bob;
// sinking too far leads through a message and a camera wait to a last timed stretch. The camera is
// touched only for the local player.
constexpr fx32 U = kOne;
constexpr u16 kQuestionBlock = 20, kExclamationBlock = 21;
constexpr s32 kWallFacing = 0x6000;
constexpr u32 kPlainWallKind = 1;
constexpr fx32 kRideFast = 64 * U, kRideSlow = 24 * U, kRideAccelBack = 4352, kRideAccel = 1536;
constexpr fx32 kRideJump = 42 * U;
constexpr fx32 kRideGravity = -4 * U, kRideFall = -75 * U, kRideFlightGravity = -2 * U, kRideFlightFall = -153600;
constexpr fx32 kRideRise = -8 * U, kRideRiseHeld = -13312;
constexpr fx32 kRideLift = 70 * U;
constexpr s32 kRideSong = 51;
constexpr s32 kHangSong = 47;
constexpr fx32 kHangFall = -75 * U, kHangGravity = -11264;
constexpr fx32 kHangRise = 60 * U, kHangRiseFalling = 8 * U, kHangRiseUp = 2 * U, kHangHop = 8 * U;
constexpr fx32 kHangFlight = 20 * U, kHangBob = 10 * U;
constexpr fx32 kHangHintBelow = 3800 * U;
constexpr u16 kHangHintMessage = 163;
constexpr u32 kCameraBusy = 0x8000;
constexpr u16 kHangEndFrames = 60;

void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}
void camera_view(const Player* p, PlayerCameraView view) {
    if (void* c = local_camera(p)) camera_enter_player_view(c, const_cast<Player*>(p), view, 0);
}

// Step 1 of the ride: what the ceiling and the walls do to the rider (1 when
// the player was bumped off).
s32 ride_contacts(Player* p) {
    if (p->mBgContacts & kBgCeiling) {
        dActor_c* owner = p->mWallCheck.sphere.ceiling.owner;
        if (owner && (owner->profileId == kQuestionBlock || owner->profileId == kExclamationBlock)) {
            // Hitting one of these blocks from below triggers it and the ride goes on to the wall
            // test; any other ceiling throws the rider off.
            slot_call<slot::OnHitFromUnderneath>(owner, p);
        } else {
            p->BumpWall(u16(p->rotation[1] - 0x8000));
            return 1;
        }
    }
    if (p->mBgContacts & kBgWall) {
        const u16 w = u16(cstd::atan2(p->mWallNormal.x, p->mWallNormal.z));
        // The normal's direction is compared with the direction of travel. 0x8000 is a head-on
        // hit, and more than 0x6000 (135 degrees) bumps the rider off, so a glancing hit at 0x5000
        // does not.
        if (AngleDiffAbs(w, p->motionAngle[1]) > kWallFacing &&
            p->mWallCheck.sphere.wall.clps.GetField19() != kPlainWallKind) {
            p->BumpWall(u16(p->rotation[1] - 0x8000));
            return 1;
        }
    }
    return 0;
}

}  // namespace

namespace player_states {

// ---- ST_SHELL_RIDE ----

s32 ShellRideInit(Player* p) {
    p->DropHeldActor();
    anim_once(p, 53);
    p->mStep = 0;
    p->StartStateSong(kRideSong);
    return 1;
}

s32 ShellRideMain(Player* p) {
    if (ride_contacts(p)) return 1;
    if (p->mStep == 0) {
        // With the stick at rest the target is the current facing, so the shell holds its course.
        const u16 target = stick() ? u16(p->mDesiredYaw) : p->rotation[1];
        ApproachAngle(&p->motionAngle[1], target, 8, 2048, 256);
        p->rotation[1] = p->motionAngle[1];
        p->LeanOnShell(target);
        const bool forward = p->horzSpeed > 0;
        // The target speed is 64 units with the stick and 24 without. A shell standing still or
        // moving backwards uses the larger rate, so it gets going sooner.
        ApproachLinear(&p->horzSpeed, stick() ? kRideFast : kRideSlow, forward ? kRideAccel : kRideAccelBack);
        p->AccelerateOnSlope();
        if (p->mAirborne) {
            p->mStep = 1;
        } else if (pressed(kKeyJump)) {
            p->mStep = 1;
            p->mAirborne = 1;
            // Speed adds to the jump: at the full 64 units it is 64 / 4 + 42 = 58.
            p->velocity.y = p->horzSpeed / 4 + kRideJump;
            p->JumpSounds(0);
        } else if (held(kKeyCrouch)) {
            if (p->MouthHoldsKind6()) return p->ChangeState(ST_SPIT), 1;
            p->mStep = 0;
            return p->ChangeState(ST_CROUCH), 1;
        }
    } else if (p->mStep == 1) {
        p->mLeanPitch = 0;
        p->mHeadAngles[2] = 0;
        p->AirControl(6144, 2048);
        p->gravity = kRideGravity;
        p->terminalVelocity = kRideFall;
        if (p->velocity.y <= 0) {
            if (held(kKeyJump) && p->mFlightForm) {
                p->gravity = kRideFlightGravity;
                p->terminalVelocity = kRideFlightFall;
            }
        } else {
            // Holding the jump key weakens gravity on the way up, so a held jump goes higher.
            p->gravity = held(kKeyJump) ? kRideRiseHeld : kRideRise;
        }
        if (!p->mAirborne) {
            p->mStep = 0;
            p->mLeanPitch = 4096;
            p->mHeadAngles[2] = 4096;
        }
    }
    if (p->IsPlayingAnim(53) && anim_ended(p)) anim_loop(p, 52);
    p->AdvanceAnim();
    return 1;
}

s32 ShellRideCleanup(Player* p) {
    // The shell must let go of its rider before mTarget is cleared. The lift and the airborne flag
    // then start the next state in the air.
    if (dActor_c* shell = p->mTarget) TarrakShell::ReleaseRider(shell);
    p->position.y += kRideLift;
    p->mTarget = nullptr;
    p->mAirborne = 1;
    p->EndStateSong(kRideSong);
    return 1;
}

// ---- ST_HANG_ON ----

s32 HangOnInit(Player* p) {
    p->terminalVelocity = kHangFall;
    // Gravity stays off during the climb because step 0 steers the vertical speed itself.
    p->gravity = 0;
    p->mStep = 0;
    p->horzSpeed = 0;
    anim_once(p, 91);
    camera_view(p, PlayerCameraView::Hang);
    p->StartStateSong(kHangSong);
    return 1;
}

s32 HangOnMain(Player* p) {
    p->mFallTop = p->position.y;
    // Letting go of the key, losing the actor or touching a wall ends the hang, except in steps 2
    // and 3, so the player does not drop while the hint is up.
    if (p->mStep != 2 && p->mStep != 3 &&
        (!p->mHeldObj || !held(kKeyJump) || (p->mBgContacts & kBgWall))) {
        return p->ChangeState(ST_FALL), 1;
    }
    switch (p->mStep) {
    case 0:
        // mEventMessage holds the height to climb to here, not a message number.
        if (p->position.y >= p->mEventMessage) {
            p->gravity = kHangGravity;
            p->mStep = 1;
        }
        if (p->mAirborne) {
            ApproachLinear(&p->velocity.y, kHangRise, p->velocity.y < 0 ? kHangRiseFalling : kHangRiseUp);
        } else {
            p->velocity.y = kHangHop;
            p->mAirborne = 1;
        }
        ApproachAngle(&p->rotation[1], u16(p->mTurnRate), 16, 256, 0);
        break;
    case 1:
    case 4: {
        p->horzSpeed = kHangFlight;
        const s32 n = actor_flight_phase(p->mHeldObj) >> 12;
        // One phase unit turns the angle by 3276, about a twentieth of a circle, so the bob
        // repeats roughly every 20 units. At n = 9 the angle is 65520, almost a full turn, giving
        // the peak of about +10 units.
        p->velocity.y = mul(kHangBob, cos_of(u16(n * 3276 + 36036)));
        if (stick()) ApproachAngle(&p->rotation[1], u16(p->mDesiredYaw), 32, 256, 0);
        if (p->mStep == 4) {
            if (p->mTimer == 0) return p->ChangeState(ST_FALL), 1;
        } else if (s64(p->mEventMessage) - p->position.y > kHangHintBelow) {
            p->mSubStep = 1;  // the hint shows
            Message::Open(kHangHintMessage);
            camera_view(p, PlayerCameraView::Hint);
            p->gravity = 0;
            p->SetNoControl();
            p->mStep = 2;
        }
        break;
    }
    case 2:
        p->horzSpeed = p->velocity.y = 0;
        if (!text_box_open()) {
            p->mStep = 3;
            camera_view(p, PlayerCameraView::Hang);
        }
        break;
    case 3:
        // Control returns only when the camera is no longer busy; missing flags count as not busy.
        // The player then has 60 on the timer before step 4 drops into a fall.
        if (!(camera_flags() && (*camera_flags() & kCameraBusy))) {
            p->mStep = 4;
            p->mTimer = kHangEndFrames;
            p->ClearNoControl();
            p->mSubStep = 0;
        }
        break;
    default: break;
    }
    if (anim_ended(p)) anim_loop(p, 88);
    p->motionAngle[1] = p->rotation[1];
    p->AdvanceAnim();
    return 1;
}

s32 HangOnCleanup(Player* p) {
    p->EndStateSong(kHangSong);
    p->mHeldObj = nullptr;
    return 1;
}

}  // namespace player_states
