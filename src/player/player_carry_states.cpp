// Lifting, carrying and throwing what the hands hold, swinging it round by
// the tail, and Dinnet spitting out what his mouth holds: the states, the
// carrying walk's speed, the throw and the mouth's release, the crate bounce
// and the small state tests other actors use.
#include "hosting/seats/slots.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/star_services.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Drives a player through lifting, carrying, swinging, throwing and spitting. The hands' actor is
// mHeldObj and the mouth's is mCarriedPlayer, which can also be an actor that is no player. In the
// hand states mStep separates the opening animation from the controllable part, while mEventFlag
// remembers whether the stick was already pushed. Lifting sets kCarryPose on the held actor at a
// chosen frame, and ThrowHeldActor swaps it for kThrown and empties mHeldObj, so code running
// after a release must expect null there.
constexpr fx32 U = kOne;
constexpr u32 kHeld = 0x100, kThrown = 0x400, kCarryPose = 0x4000, kHeavy = 0x8000;
constexpr u32 kPutDown = 0x200;
constexpr u16 kFizZot = 206, kKingFizZot = 189, kHeftrog = 190, kCrate = 194, kDinnetEgg = 9;
constexpr fx32 kThrowSpeed = 48 * U, kThrowRise = 16 * U;
constexpr fx32 kCarryTop = 28 * U, kSinkDrop = 25 * U;
constexpr s32 kLightShare = 2560;
constexpr fx32 kWallNear = 64 * U;
constexpr u16 kNoSlot = 0xFFFF;
constexpr s32 kCarriedKindNoControl = 4, kCarriedKindKeep = 1;
constexpr u16 kNoEggFlag = 0x1000;
constexpr u16 kSpitTimer = 210;
constexpr fx32 kSpitBehind = 100 * U;
constexpr u8 kCarriedSpat = 3;
constexpr u32 kSpitVoice = 256;
constexpr u16 kSwingIdleFrames = 121;
constexpr s32 kSwingStickRest = 512;
constexpr s32 kSwingSpinTop = 4096, kSwingSlowSpin = 2048, kSwingQuietSpin = 3584;
constexpr u32 kSwingTurnSound = 180;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }
s32 abs32(s32 v) { return v < 0 ? -v : v; }

bool heavy_actor(const dActor_c* a) { return a && (a->actorFlags & kHeavy); }
// Brusk lifts a FIZ_ZOT as a light object although it is heavy.
bool brusk_lifts_fiz_zot(const Player* p) {
    const dActor_c* a = p->mHeldObj;
    return a && a->profileId == kFizZot && p->CurrentCharacter() == kBrusk;
}
bool carried_heavy(const Player* p) { return heavy_actor(p->mHeldObj) && !brusk_lifts_fiz_zot(p); }

// The held actor takes the carry pose at the lift animation's pick-up frame
// (the light set 0, the heavy set 1).
void pose_at_pickup(Player* p, int set) {
    // Both indexes are masked to stay inside the two by two table. Without the table no pose is
    // set here, and CarryCleanup sets it when the state ends.
    const auto frames = data_binding<const s32[2]>("player.lift_pickup_frames");
    dActor_c* a = p->mHeldObj;
    if (frames && a && anim_passes(p, frames[set & 1][p->mSubStep & 1])) a->actorFlags |= kCarryPose;
}

// The carrying animations a player stands in with what it carries (light,
// heavy).
constexpr s32 kCarryAnim = 51, kCarryHeavyAnim = 135;

void carry_walk_anim(Player* p, bool heavy, s32 standing) {
    const s32* walks = data_binding<const s32>("player.carry_walk_anims");
    if (p->horzSpeed == 0 || !walks) anim_loop(p, standing);
    else p->MoveAnim(walks[heavy ? 1 : 0]);
}

// Null for a player who is not the local one, so another player's swing leaves this screen's
// camera alone.
void* local_camera(const Player* p) {
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

void put_down(Player* p) {
    p->ReleaseHeldActor();
    p->ChangeState(ST_WALK);
}

}  // namespace

// The levels whose spat actors lay the second egg kind are the game's list
// (a level number a byte); a build without the list has no such level.
bool level_egg_rule() {
    const DataTable<u8> levels = data_table<u8>("player.egg_rule_levels");
    const s8 level = game_current_level();
    // The listed byte is compared as signed, so 0xFF matches level -1.
    for (u8 listed : levels)
        if (s8(listed) == level) return true;
    return false;
}

bool Player_IsPlayingCarryAnim(const Player* p) {
    return p->IsPlayingAnim(kCarryAnim) || p->IsPlayingAnim(kCarryHeavyAnim);
}

// ---- Letting go ----

// The mouth lets go: what it carries, and what the tongue brought into the
// hands (the tongue's code keeps its catch there), and Dinnet's mouth closes.
void Player::DropHeld() {
    LinkCarried(nullptr);
    // Only the pointer is dropped; the actor's flags are not touched, unlike in ThrowHeldActor.
    mHeldObj = nullptr;
    mDinnetVariant = 0;
    mTexSeqs[kDinnet].anim.frame = 0;
}

s32 Player::ThrowHeldActor() {
    dActor_c* held = mHeldObj;
    if (!held) return 0;
    // Bits outside the three named here survive, so a heavy actor is still marked heavy in flight.
    held->actorFlags = (held->actorFlags & ~(kCarryPose | kHeld)) | kThrown;
    if (Player* h = as_player(held)) h->LetGoWithVelocity(kThrowSpeed, kThrowRise, rotation[1]);
    // With the pointer cleared, a second call returns 0 and does nothing. SwingCleanup relies on
    // that after a normal throw.
    mHeldObj = nullptr;
    return 1;
}

// The table holds four light speeds and then four heavy ones, so column 2 reads index 6 when
// heavy. An analog stick scales the speed and skips the run key. Without the run key a heavy load
// moves at half speed and a light one at 2560 / 4096 = 0.625: a target of 16.0 becomes 10.0.
fx32 Player::CarrySpeed(bool heavy) const {
    const s32* speeds = data_binding<const s32>("player.carry_speeds");
    if (!speeds || stick() == 0) return 0;
    const u32 c = CharacterColumn(CurrentCharacter());
    const fx32 target = speeds[heavy ? c + 4 : c];
    if (analog()) return ScaleByStick(target, 0);
    if (held(kKeyRun)) return target;
    return heavy ? target / 2 : mul(target, kLightShare);
}

void Player::CrateBounce(u32 n) {
    const s32* vertical = data_binding<const s32>("player.crate_vert_speeds");
    const s32* horizontal = data_binding<const s32>("player.crate_horz_speeds");
    // The tables are read at 0 to 2 only; n is unsigned, so a negative argument arrives as a large
    // number and is refused too.
    if (!vertical || !horizontal || n >= 3) return;
    velocity.y = vertical[n];
    horzSpeed = horizontal[n];
    if (n > 0) spawn_ground_effect(this, 0);
    Sound::PlayBank3(n == 2 ? 109 : 108, &cameraPosition.x);
}

// ---- State tests ----

bool Player::IsTalkOrSpecialKind() const {
    return IsSpecialStateKind(14) || GetHoldKind() > 0;
}
s32 Player::GetLookState() const { return IsInState(ST_LOOK) ? 1 : IsInState(ST_INERT) ? 2 : 0; }
bool Player::IsInEntranceState() const { return IsInState(ST_ENTRANCE) || IsInState(ST_FREE_MOVE); }
// The power star's test of its collector: the special state a pick-up puts it
// in, where it holds the caught star up until it stands in the pick-up's pose
// (a star caught in the air rides over it until it lands).
bool player_in_star_carry_state(const Player* p) { return p && p->IsInState(ST_SPECIAL); }

namespace player_states {

// ---- ST_CARRY ----

s32 CarryInit(Player* p) {
    const fx32 top = scaled(p, kCarryTop);
    if (p->horzSpeed > top) p->horzSpeed = top;
    // The step is not reset here, so the value found on entry decides: 0 plays the lift, anything
    // else goes straight to carrying.
    if (p->mStep == 0) {
        anim_once(p, carried_heavy(p) ? 134 : 47);
        voice(p, 18);
    }
    p->mSubStep = 0;
    p->mTurnRate = 0;
    p->mEventFlag = 0;
    return 1;
}

s32 CarryMain(Player* p) {
    // The comma makes these exits return 1 whatever ChangeState returns.
    if (!p->mHeldObj) return p->ChangeState(ST_WALK), 1;
    if (p->IsSlippingDownhill()) return p->StartSlide(3), 1;
    const bool heavy = carried_heavy(p);
    if (p->mStep == 0) {
        ApproachLinear(&p->horzSpeed, 0, U / 2);
        if (anim_ended(p)) {
            // Checked before the carrying step begins, because a crate ride takes the player over
            // at this point.
            if (p->CheckCrateRide(p->mHeldObj)) return 1;
            p->rotation[1] = p->motionAngle[1];
            p->horzSpeed = 0;
            p->mStep = 1;
        } else {
            pose_at_pickup(p, heavy ? 1 : 0);
        }
    } else if (p->mSinkDepth <= kSinkDrop) {
        fx32 target = 0;
        if (stick()) {
            u16 yaw = p->motionAngle[1];
            // The first push after a rest takes the stick's direction at once; while the stick
            // stays pushed the heading only eases towards it. Letting go clears mEventFlag, so the
            // next push snaps again.
            if (!p->mEventFlag) {
                yaw = u16(p->mDesiredYaw);
                p->mEventFlag = 1;
            } else {
                ApproachAngle(&yaw, u16(p->mDesiredYaw), 4, 8192, 2048);
            }
            p->motionAngle[1] = yaw;
            target = p->CarrySpeed(heavy);
        } else {
            p->mEventFlag = 0;
        }
        p->MoveToward(target, U);
        // The body turns only while there is speed, so a standing player keeps its facing.
        if (p->horzSpeed != 0) ApproachAngle(&p->rotation[1], p->motionAngle[1], 8, 8192, 2048);
        // The first test that holds wins: attack beats jump, jump beats crouch, and each of them
        // beats falling.
        if (pressed(kKeyAttack)) return p->ChangeState(ST_THROW), 1;
        if (pressed(kKeyJump)) {
            p->mLandTimer = 0;
            return p->ChangeState(ST_JUMP), 1;
        }
        if (pressed(kKeyCrouch)) return put_down(p), 1;
        if (p->mAirborne) return p->ChangeState(ST_FALL), 1;
        carry_walk_anim(p, heavy, heavy ? kCarryHeavyAnim : kCarryAnim);
    } else {
        // Sinking deeper than 25.0 makes the player let go and walk.
        return put_down(p), 1;
    }
    p->AdvanceAnim();
    return 1;
}

s32 CarryCleanup(Player* p) {
    // A state left before the pick-up frame would otherwise leave the actor without its carry
    // pose.
    if (dActor_c* a = p->mHeldObj) a->actorFlags |= kCarryPose;
    return 1;
}

// ---- ST_CARRY_HEAVY ----

s32 CarryHeavyInit(Player* p) {
    p->mSubStep = 0;
    // Row 1, column 0 matches the pick-up frame that pose_at_pickup reads with set 1 and mSubStep
    // 0.
    if (const auto lifts = data_binding<const s32[2]>("player.lift_anims")) anim_once(p, lifts[1][0]);
    voice(p, 18);
    return 1;
}

s32 CarryHeavyMain(Player* p) {
    if (!p->mHeldObj) return p->ChangeState(ST_WALK), 1;
    if (p->mStep == 0) {
        if (anim_ended(p)) p->mStep = 1;
        else pose_at_pickup(p, 1);
        ApproachLinear(&p->horzSpeed, 0, U);
    } else {
        if (pressed(kKeyAttack)) return p->ChangeState(ST_THROW), 1;
        if (p->mAirborne) {
            // A heavy load is dropped when the ground is lost, whereas CarryMain enters ST_FALL
            // with its actor still held.
            p->DropHeldActor();
            p->ChangeState(ST_FALL);
            p->mLedgeBlockTimer = 10;
            return 1;
        }
        fx32 target = 0;
        if (stick()) {
            ApproachAngle(&p->motionAngle[1], u16(p->mDesiredYaw), 8, 4096, 1024);
            target = p->CarrySpeed(true);
        }
        p->MoveToward(target, U);
        if (p->CurrentCharacter() == kGarro) ApproachAngle(&p->rotation[1], p->motionAngle[1], 16, 4096, 256);
        else ApproachAngle(&p->rotation[1], p->motionAngle[1], 8, 8192, 1024);
        carry_walk_anim(p, true, kCarryHeavyAnim);
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_THROW ----

s32 ThrowInit(Player* p) {
    const dActor_c* a = p->mHeldObj;
    // Putting down has its own animation and returns before the throwing voice.
    if (a && (a->actorFlags & kPutDown)) {
        anim_once(p, 138);
        return 1;
    }
    const bool big = a && (a->profileId == kKingFizZot || a->profileId == kHeftrog);
    anim_once(p, big ? 145 : 48);
    voice(p, 19);
    return 1;
}

s32 ThrowMain(Player* p) {
    if (!p->mAirborne) ApproachLinear(&p->horzSpeed, 0, U);
    dActor_c* a = p->mHeldObj;
    // Once released, the actor is gone from mHeldObj, so the remaining frames just play out the
    // animation.
    if (a) {
        s32 release = p->ProbeWallAhead(kWallNear, 0) ? 0 : 5;
        // Later lines override earlier ones: a big actor ignores the wall probe and leaves at
        // frame 7, and one being put down leaves at 13 even if it is big.
        if (a->profileId == kKingFizZot || a->profileId == kHeftrog) release = 7;
        if (a->actorFlags & kPutDown) release = 13;
        const bool at_release = release == 0 ? anim_frame(p) == 0 : anim_passes(p, release);
        if (at_release) {
            if (a->actorFlags & kPutDown) p->DropHeldActor();
            else p->ThrowHeldActor();
        }
    }
    if (anim_ended(p)) return p->ChangeState(ST_WALK), 1;
    p->AdvanceAnim();
    return 1;
}

// ---- ST_SWING ----

s32 SwingInit(Player* p) {
    anim_once(p, 129);
    p->mStep = 0;
    p->mTurnRate = 0;
    p->mSubStep = 0;
    p->mEventFlag = 0;
    if (void* c = local_camera(p)) camera_enter_player_view(c, p, PlayerCameraView::Swing, 0);
    return 1;
}

// Step 0 plays the grab, step 1 spins under stick control and step 2 plays the throw after the
// actor has already left the hands. The throw comes from the attack button or from leaving the
// stick at rest too long.
s32 SwingHeldMain(Player* p) {
    auto throw_now = [p] {
        voice(p, abs32(p->mTurnRate) <= kSwingQuietSpin ? 51 : 50);
        p->mStep = 2;
        anim_once(p, 127);
        p->ThrowHeldActor();
    };
    if (p->mStep == 0) {
        if (anim_ended(p)) {
            anim_loop(p, 128);
            p->mStep = 1;
        }
    } else if (p->mStep == 1) {
        const ControllerRecord& r = pad();
        const u32* spin_test = game_spin_test_word();
        if (pressed(kKeyAttack)) {
            throw_now();
        } else {
            // mSubStep counts frames in a row with the stick at rest, and the 121st throws. A
            // pushed stick or a nonzero test word restarts the count.
            if ((spin_test && *spin_test) || r.stickMagnitude > kSwingStickRest) p->mSubStep = 0;
            else if (++p->mSubStep >= kSwingIdleFrames) throw_now();
        }
        // Tested again because throw_now may just have set step 2, and the spin must not change
        // after the release.
        if (p->mStep == 1) {
            s32 spin = p->mTurnRate;
            if (r.stickMagnitude <= kSwingStickRest) {
                s16 s = s16(spin);
                // At rest the spin loses 64 a frame, so a full spin of 4096 stops after 64 frames.
                ApproachLinearShort(&s, 0, 64);
                spin = s;
                p->mEventFlag = 0;
            } else if (!p->mEventFlag) {
                // The first pushed frame only records the angle; a difference from a stale angle
                // would kick the spin.
                p->mEventFlag = 1;
                p->mSwingStickAngle = r.stickAngle;
            } else {
                // Cutting the difference to 16 bits gives the short way round: from 0xF000 to
                // 0x1000 is +0x2000, not a long turn back.
                const s32 change = s16(u16(r.stickAngle - p->mSwingStickAngle));
                // Below a spin of 2048 the stick counts double. A change of 2048 adds 2048 * 1024
                // / 65536 = 32 there but 16 above it, and the limit of 128 is reached by a change
                // of 8192 or 16384.
                s32 step = (change << (abs32(spin) < kSwingSlowSpin ? 10 : 9)) >> 16;
                if (step > 128) step = 128;
                if (step < -128) step = -128;
                spin += step;
                if (spin > kSwingSpinTop) spin = kSwingSpinTop;
                if (spin < -kSwingSpinTop) spin = -kSwingSpinTop;
                p->mSwingStickAngle = r.stickAngle;
            }
            p->mTurnRate = s16(spin);
            // Each half turn: the facing's sign changes.
            const bool before = s16(p->rotation[1]) < 0;
            p->rotation[1] = u16(p->rotation[1] + spin);
            // Adding 512 to a facing of 0x7F00 gives 0x8100, which flips the sign and sounds. A
            // spin of 255 or less crosses silently.
            if (before != (s16(p->rotation[1]) < 0) && abs32(spin) > 255)
                Sound::PlayBank3(kSwingTurnSound, &p->cameraPosition.x);
            // The lean depends on the spin's size and not its direction, down to -4096 at full
            // spin.
            p->mLean = s16(-abs32(spin));
        }
    } else if (anim_ended(p)) {
        return p->ChangeState(ST_WAIT), 1;
    }
    p->AdvanceAnim();
    return 1;
}

s32 SwingCleanup(Player* p) {
    // Throws the actor if the swing ends by another way than throw_now.
    p->ThrowHeldActor();
    return 1;
}

// ---- ST_SPIT ----

s32 SpitInit(Player* p) {
    dActor_c* carried = p->mCarriedPlayer;
    // The carried actor is asked even if it is a player, before the next line sends a player on to
    // ST_TONGUE.
    if (carried && slot_call<slot::OnDinnetTryEat>(carried, p) == kCarriedKindNoControl) p->SetNoControl();
    if (as_player(carried)) return p->ChangeState(ST_TONGUE);
    anim_once(p, 112);
    return 1;
}

s32 SpitMain(Player* p) {
    // The mouth closes at frame 3, and what it carried is let out at frame 7.
    if (anim_passes(p, 3)) {
        p->mDinnetVariant = 0;
        p->mTexSeqs[kDinnet].anim.frame = 0;
    }
    if (anim_passes(p, 7)) {
        dActor_c* carried = p->mCarriedPlayer;
        if (Player* victim = as_player(carried)) {
            for (int i = 0; i < 3; ++i) victim->rotation[i] = p->rotation[i];
            // The rotation is copied first because the yaw is read from the victim: half a turn
            // added to it moves the victim 100.0 backwards from its own position.
            victim->position = ahead(victim->position, u16(victim->rotation[1] + 0x8000), kSpitBehind);
            if (fBase_c* made = Actor::Spawn(kDinnetEgg, 2, &victim->position, victim->rotation, victim->area, kNoSlot)) {
                dActor_c* egg = static_cast<dActor_c*>(made);
                // The egg belongs to the spat player, not to the one spitting.
                egg_owner_set(egg, victim);
            }
            victim->mTimer = kSpitTimer;
            victim->mAlpha = 0;
            victim->mStep = kCarriedSpat;
            // Cuts the victim's side of the link; the LinkCarried(nullptr) below cuts this
            // player's side, for every kind of load.
            victim->LinkCarrier(nullptr);
            Sound::PlayCharVoice(0, kSpitVoice, &p->cameraPosition.x);
        } else if (carried) {
            // The answer is taken before Virtual50 is called on the actor and decides about the
            // egg afterwards.
            const s32 kind = slot_call<slot::OnDinnetTryEat>(carried, p);
            slot_call<slot::Virtual50>(carried);
            if (kind != kCarriedKindKeep && !(p->mStateFlags & kNoEggFlag)) {
                // The whole condition picks 2 or 1: a crate, or any actor in a listed level, gives
                // 2. It must be stored before SpawnEgg, which shifts it into the egg's parameter
                // (2 becomes 0x20) and then clears it.
                p->mEggKind |= carried->profileId == kCrate || level_egg_rule() ? 2 : 1;
                p->SpawnEgg();
                Sound::PlayCharVoice(0, kSpitVoice, &p->cameraPosition.x);
            }
        }
        p->LinkCarried(nullptr);
    }
    // Added on each frame in water, including the last one, after which the player swims instead
    // of walking.
    if (p->mInWater) p->velocity.y += p->GetBuoyancySpeed();
    if (anim_ended(p)) return p->ChangeState(p->mInWater ? ST_SWIM : ST_WALK), 1;
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states
