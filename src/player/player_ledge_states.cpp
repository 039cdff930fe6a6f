// Hanging from a ledge and climbing up, hanging from a climbable ceiling and
// moving along it hand over hand, the pole grab that starts the climb, the
// pole's top with its handstand and jump, and the end of both pole states.
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Runs a player who holds on to a ledge, ceiling or pole. Each state's Init picks the first
// animation and step, its Main places the player and chooses the next state, and a Cleanup, where
// there is one, tidies up afterwards. mStep carries meaning between states: the value the ledge
// hang leaves behind decides how LedgeClimbInit starts the climb. The two pole states share
// mPoleNode, which stays attached while the player passes from one to the other. A Main that
// changes state returns at once, so it skips AdvanceAnim for that frame.
constexpr fx32 U = kOne;
// Ledges.
constexpr fx32 kLedgeGroundWithin = 40 * U;
// 3547 / 4096 is about 0.866, the cosine of 30 degrees. A hanging player who touches a floor
// steeper than that lets go.
constexpr fx32 kSteepFloor = 3547;
constexpr fx32 kHangCylinderDown = 100 * U;
constexpr fx32 kBodyRadius = 40 * U, kBodyHeight = 150 * U;
constexpr s32 kAwayFromWall = 0x3FFF;
constexpr fx32 kBehindProbe = 32 * U, kBehindProbeUp = 20 * U, kBehindGroundLower = 80 * U;
constexpr fx32 kSideProbe = 60 * U, kSideProbeBelow = 10 * U;
// The climbable ceiling.
constexpr fx32 kHangBelowCeiling = 144 * U;
constexpr s32 kReachFrames = 33;
constexpr u8 kRetouchReset = 5;
constexpr fx32 kHandSlow = U / 2, kHandFastFrom = 4 * U;
constexpr fx32 kHangMove = 8 * U, kHangMoveLeast = 2 * U;
constexpr u32 kHandSound = 178;
// Poles.
constexpr fx32 kGrabFast = 10 * U;
constexpr s32 kGrabSpinTop = 0x3000;
constexpr u32 kCylNoControl = 0x4, kCylOffNode = 0x8;
constexpr fx32 kPoleCylinderHeight = 90 * U;
constexpr u16 kGrabCooldown = 3, kReleaseCooldown = 8;
constexpr u32 kTreeNode = 0x1000000;
constexpr u16 kTreeLandTimer = 15;
constexpr u32 kPoleTopMode = 8;
constexpr s32 kHandstandStick = 512;

void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

void body_cylinder_normal(Player* p) {
    p->mBodyCyl.radius = kBodyRadius;
    p->mBodyCyl.height = kBodyHeight;
}


// The hand's animation of the ceiling hang: idle or moving, by hand.
s32 hand_anim(const Player* p, bool moving) {
    const s32* anims = moving ? data_binding<const s32>("player.ceiling_move_anims")
                              : data_binding<const s32>("player.ceiling_idle_anims");
    return anims ? anims[p->mSubStep & 1] : -1;
}
// Playback speed follows movement: below 4.0 it stays at 0.5, and from there it is an eighth of
// the speed, so 4.0 still gives 0.5 and 8.0 gives 1.0. The two halves meet without a jump.
fx32 hand_speed(const Player* p) { return p->horzSpeed < kHandFastFrom ? kHandSlow : p->horzSpeed / 8; }

// The base is read from the node on each call, so the player stays on the tip if the node moves.
// Without a node the position is left alone.
void pole_top_point(Player* p) {
    ClimbNode* node = p->mPoleNode;
    if (!node) return;
    Vec3 base;
    climb_node_point(node, &base);
    p->position = {base.x, base.y + climb_node_length(node), base.z};
}

}  // namespace

// ---- Ledges ----

bool Player::MustClimbLedge() {
    // LedgeHangInit sets mWait to 2, so wall contacts from the moment of the grab don't force a
    // climb; they count once mWait has reached 0.
    if (mWait == 0 && (mBgContacts & kBgWall)) {
        const dActor_c* floor_owner = mWallCheck.sphere.floor.owner;
        // The owner of the floor has turned more than a quarter circle away from the player's
        // facing.
        if (floor_owner && AngleDiffAbs(floor_owner->rotation[1], rotation[1]) > kAwayFromWall) return true;
        if (mWallCheck.sphere.wall.owner) return true;
    }
    const u16 back = u16(rotation[1] + 0x8000);
    dBgCh_Gnd g;
    const Vec3 from = ahead(position, back, kBehindProbe, kBehindProbeUp);
    dBgCh_Gnd::SetPos(&g, &from, this);
    // Ground counts only down to 80.0 below the player: at height 500.0, ground at 430.0 counts
    // and ground at 400.0 doesn't. The 64-bit subtraction keeps extreme heights from wrapping.
    const bool no_ground = !dBgCh_Gnd::Check(&g) || s64(position.y) - g.height > kBehindGroundLower;
    const Vec3 low{position.x, position.y - kSideProbeBelow, position.z};
    bool side_hit = false;
    for (u16 side : {u16(rotation[1] + 0x4000), u16(rotation[1] - 0x4000)}) {
        const Vec3 to = ahead(low, side, kSideProbe);
        side_hit |= LineHitsActorMesh(&low, &to);
    }
    // True when there is ground close behind or an actor's mesh within 60.0 on either side. Open
    // space behind and on both sides leaves the player hanging.
    return !(no_ground && !side_hit);
}

// ---- Poles ----

void Player::StartPoleGrab() {
    ReleaseHeldActor();
    mBodyCyl.kind = (mBodyCyl.kind | kCylNoControl) & ~kCylOffNode;
    if (horzSpeed > kGrabFast) {
        // The approach speed becomes spin around the pole, so it has to be read before ClearSpeeds
        // below. A speed of 16.0 gives 4096 per frame, and the cap of 0x3000 is reached at 48.0.
        const s32 spin = horzSpeed / 16;
        mTurnRate = s16(spin > kGrabSpinTop ? kGrabSpinTop : spin);
        anim_once(this, 39);
        mStep = 0;
    } else {
        mTurnRate = 0;
        anim_loop(this, 38);
        mStep = 1;
    }
    ClimbNode* node = mPoleNode;
    // Starting from the player's own position means that with no node x and z stay put and the
    // stored height becomes 0.
    Vec3 base{position.x, position.y, position.z};
    if (node) climb_node_point(node, &base);
    position.x = base.x;
    position.z = base.z;
    // From here on mEventMessage holds the height above the pole's base, which the timer test
    // below compares with the pole's length.
    mEventMessage = position.y - base.y;
    ClearSpeeds();
    voice(this, 13);
    mSubStep = 0;
    mHoldTimer = kGrabCooldown;
    mBodyCyl.height = kPoleCylinderHeight;
    // The timer starts only on a flagged node grabbed at a quarter of its length or higher: on a
    // 400.0 node, from 100.0 up. Coming back down from the pole top doesn't start it again.
    if (node && (climb_node_flags(node) & kTreeNode) && !WasInState(ST_POLE_TOP) &&
        s64(mEventMessage) >= s64(climb_node_length(node)) / 4)
        mLandTimer = kTreeLandTimer;
}

namespace player_states {

// ---- ST_LEDGE_HANG ----

s32 LedgeHangInit(Player* p) {
    // The grab sets mStep before entering this state: 0 plays the catch animation first, 1 goes
    // straight to the hanging loop.
    if (p->mStep == 0) anim_once(p, 34);
    else anim_loop(p, 33);
    p->velocity.y = 0;
    p->mWait = 2;
    p->motionAngle[1] = p->rotation[1];
    voice(p, 22);
    p->horzSpeed = 0;
    p->mAirborne = 0;
    // FindLedge puts the player's position at the height of the ledge top while the body hangs
    // beneath it, so the cylinder is lowered by 100.0 to cover the body.
    p->mBodyCyl.position = {p->position.x, p->position.y - kHangCylinderDown, p->position.z};
    p->mPhase = 0;
    return 1;
}

s32 LedgeHangMain(Player* p) {
    // Ground within 40.0 takes the player's weight: the height snaps to it, and the hang goes on
    // unless the floor is steep. The kNoHeight test comes first because that value is no real
    // height to subtract.
    if (p->mGroundY != kNoHeight && s64(p->position.y) - p->mGroundY <= kLedgeGroundWithin) {
        p->position.y = p->mGroundY;
        p->mAirborne = 0;
        if (p->mFloorNormal.y < kSteepFloor) return p->LetGoOfLedge(), 1;
    } else if (p->mAirborne) {
        return p->LetGoOfLedge(), 1;
    }
    if (p->mStep == 0) {
        if (anim_ended(p)) {
            anim_loop(p, 33);
            p->mStep = 1;
        }
    } else {
        // Input counts only after the catch animation has ended. This path leaves mStep at 1,
        // which gives the climb animation 32.
        if ((pressed(kKeyJump) && !p->ProbeWallBehind()) || p->MustClimbLedge())
            return p->ChangeState(ST_LEDGE_CLIMB), 1;
        if (p->DropFromLedge()) return 1;
        if (pressed(kKeyCrouch)) return p->LetGoOfLedge(), 1;
        if (!p->mTimer && stick()) {
            // Pushing the stick more than a quarter turn away from the facing lets go; any other
            // direction climbs, provided ProbeWallBehind finds nothing.
            if (AngleDiffAbs(u16(p->mDesiredYaw), p->rotation[1]) > kAwayFromWall) return p->LetGoOfLedge(), 1;
            if (!p->ProbeWallBehind()) {
                // Tells LedgeClimbInit to use animation 35 and voice 23 rather than the pair used
                // for a jump or a forced climb.
                p->mStep = 0;
                return p->ChangeState(ST_LEDGE_CLIMB), 1;
            }
        }
    }
    p->AdvanceAnim();
    return 1;
}

s32 LedgeHangCleanup(Player* p) {
    body_cylinder_normal(p);
    return 1;
}

// ---- ST_LEDGE_CLIMB ----

s32 LedgeClimbInit(Player* p) {
    if (p->mStep == 1) {
        anim_once(p, 32);
        voice(p, 26);
    } else {
        anim_once(p, 35);
        voice(p, 23);
    }
    return 1;
}

s32 LedgeClimbMain(Player* p) {
    if (anim_ended(p)) return p->ChangeState(ST_WALK), 1;
    p->AdvanceAnim();
    return 1;
}

// ---- ST_CEILING_HANG ----

s32 CeilingHangInit(Player* p) {
    p->mLean = p->mLeanPitch = 0;
    p->mStep = 0;
    p->mSubStep = 0;
    // The hands hold the height (Main puts the player 144 under the ceiling
    // each frame): no gravity pulls between.
    p->gravity = 0;
    anim_once(p, 91);
    return 1;
}

s32 CeilingHangMain(Player* p) {
    s32 h = p->ProbeHangCeiling();
    // With no ceiling overhead the move is undone, and h is rebuilt from the old height so that
    // the subtraction at the end gives it back: 500.0 becomes 644.0, then 500.0 again.
    if (h == kNoHeight) {
        p->position = p->mPrevPos;
        h = p->position.y + kHangBelowCeiling;
    }
    if (!held(kKeyJump)) return p->ChangeState(ST_WALK), 1;
    if (pressed(kKeyCrouch))
        return p->ChangeState(p->MouthHoldsKind6() ? ST_SPIT : ST_GROUND_POUND), 1;
    if (const ControllerRecord* r = player_controller_record(); r && r->retouch)
        const_cast<ControllerRecord*>(r)->retouch = kRetouchReset;
    bool moves = true;
    if (p->mStep == 0) {
        p->mLean = p->mLeanPitch = 0;
        if (anim_ended(p)) {
            // The step test below runs in this same frame, so a stick already held starts the
            // first hand at once.
            p->mStep = 1;
            if (s32 a = hand_anim(p, false); a >= 0) anim_loop(p, a);
        } else if (anim_frame(p) < kReachFrames) {
            moves = false;
        }
    }
    if (moves && p->mStep == 1 && stick()) {
        p->mStep = 2;
        // Bit 0 of mSubStep picks the hand, and flipping it before each new swing makes the hands
        // alternate.
        p->mSubStep ^= 1;
        if (s32 a = hand_anim(p, true); a >= 0) anim_once(p, a, hand_speed(p));
    } else if (moves && p->mStep == 2) {
        if (stick()) {
            ApproachLinear(&p->horzSpeed, Player::ScaleByStick(kHangMove, kHangMoveLeast), U);
            ApproachAngle(&p->motionAngle[1], u16(p->mDesiredYaw), 16, 4096, 512);
            p->rotation[1] = p->motionAngle[1];
        }
        // Refreshed each frame so the swing keeps pace while the speed is still changing.
        if (ModelAnim* b = body(p)) b->anim.speed = hand_speed(p);
        if (anim_ended(p)) {
            sound(p, kHandSound);
            if (stick()) {
                p->mSubStep ^= 1;
                if (s32 a = hand_anim(p, true); a >= 0) anim_once(p, a, hand_speed(p));
            } else {
                // Letting go of the stick doesn't stop a swing halfway: the speed is kept until
                // the animation ends, and only then cleared for the idle loop.
                p->mStep = 1;
                p->horzSpeed = 0;
                if (s32 a = hand_anim(p, false); a >= 0) anim_loop(p, a);
            }
        }
    }
    p->position.y = h - kHangBelowCeiling;
    p->velocity.y = 0;
    p->AdvanceAnim();
    return 1;
}

// ---- ST_CLIMB's start and the end of both pole states ----

s32 ClimbInit(Player* p) {
    p->StartPoleGrab();
    return 1;
}

s32 PoleCleanup(Player* p) {
    Player::State* next = p->mNextState;
    // Moving between the climb and the pole top must keep the node, since both need it. Any other
    // exit, or no next state, detaches and sets the longer hold timer of 8.
    if (!(next && (next == player_state_object_by_index(ST_CLIMB) || next == player_state_object_by_index(ST_POLE_TOP)))) {
        p->DetachFromNode();
        p->mHoldTimer = kReleaseCooldown;
    }
    p->mLandTimer = 0;
    return 1;
}

// ---- ST_POLE_TOP ----

s32 PoleTopInit(Player* p) {
    anim_once(p, 30);
    p->mStep = 2;
    p->ClearSpeeds();
    // Only the player on this machine may move the camera; for the others local_camera returns
    // null.
    if (void* c = local_camera(p)) {
        camera_enter_player_view(c, p, PlayerCameraView::PoleTop, 0);
        if (Camera* camera = as_game_camera(c)) camera->SetModeParams(kPoleTopMode);
    }
    return 1;
}

s32 PoleTopMain(Player* p) {
    pole_top_point(p);
    if (p->mStep == 2) {
        if (anim_ended(p)) {
            anim_loop(p, 29);
            p->mStep = 3;
        }
    } else if (p->mStep == 3) {
        const ControllerRecord& r = pad();
        if (r.stickMagnitude > kHandstandStick) {
            anim_once(p, 31);
            p->mStep = 4;
        }
        // The stick adds stickX / 32 to the turn each frame, up to nine times that amount. At 320
        // the rate grows by 10 to a limit of 90, and a centred stick makes the limit 0, which
        // stops the turn at once.
        const s32 limit = (r.stickX < 0 ? -r.stickX : r.stickX) * 9 / 32;
        s32 rate = p->mTurnRate + r.stickX / 32;
        if (rate > limit) rate = limit;
        if (rate < -limit) rate = -limit;
        p->mTurnRate = s16(rate);
        p->rotation[1] = u16(p->rotation[1] + p->mTurnRate);
        if (pressed(kKeyJump)) {
            p->motionAngle[1] = p->rotation[1];
            return p->ChangeState(ST_POLE_JUMP), 1;
        }
    } else if (anim_ended(p)) {
        // Step 4 has played out, so the player goes back to climbing. ClimbInit finds the speeds
        // already cleared and takes the grab without spin.
        return p->ChangeState(ST_CLIMB), 1;
    }
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states
