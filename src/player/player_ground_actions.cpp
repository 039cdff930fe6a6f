// The actions a ground state may start: walking off, the slide, dizziness,
// the tongue again, the attack, the jumps, the fall, the crouch and the spit;
// and the egg places.
#include "hosting/seats/slots.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

// Compared as a 64-bit difference, because subtracting a very low missing ground height could
// overflow 32 bits.
constexpr fx32 kFallHeight = 0x28000;     // 40.0 above the ground
constexpr fx32 kLongJumpSpeed = 40960;    // 10.0
constexpr fx32 kDiveSpeed = 0x20000;      // 32.0, per character
constexpr fx32 kDiveLeastSpeed = 0x24000; // 36.0, per character
constexpr u32 kDizzyHit = 0x10000;
constexpr u8 kSlideByFloor = 3;
constexpr u8 kComboInAir = 2;
constexpr s32 kMouthSpit = 6;
constexpr u8 kCaughtHeld = 1;

s32 enter(Player* p, PlayerStateId s) {
    p->ChangeState(s);
    return 1;
}

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

}  // namespace

// With the look flag set this returns 1 whether or not EnterLookIfAsked changes the state, so no
// ground action is tried.
s32 Player::TryStartWalking(s32 threshold) {
    if (stick() > threshold) return enter(this, ST_WALK);
    if (mStateFlags & kFlagLook) {
        EnterLookIfAsked();
        return 1;
    }
    return TryGroundAction(0);
}

// The order of the tests is the priority: slide, dizziness, mouth hold and attack come before
// jump, fall and crouch. Bit 0 of flags makes a held crouch key count as released. 1 means an
// action was taken.
s32 Player::TryGroundAction(u32 flags) {
    if (mStateFlags & kFlagNoGroundAction) return 0;
    if (IsSlippingDownhill()) {
        StartSlide(kSlideByFloor);
        return 1;
    }
    if (TryStartDizzy() || CheckMouthHold()) return 1;
    if (pressed(kKeyAttack)) return TryGroundAttack();
    if (!held(kKeyCrouch) || (flags & 1)) {
        // The press is already certain, so TryCrouchJump cannot return 0 here; while the block
        // timer runs, a standing player back flips.
        if (pressed(kKeyJump)) return mJumpBlockTimer == 0 ? enter(this, ST_JUMP) : TryCrouchJump();
        // A missing ground height lies below everything.
        if (mAirborne && s64(position.y) - s64(mGroundY) >= kFallHeight) return enter(this, ST_FALL);
        return 0;
    }
    if (MouthHoldsKind6()) return enter(this, ST_SPIT);
    mStep = 0;
    return enter(this, ST_CROUCH);
}

s32 Player::TryCrouchJump() {
    if (!pressed(kKeyJump)) return 0;
    if (horzSpeed == 0) return enter(this, ST_BACK_FLIP);
    if (mTimer && horzSpeed > kLongJumpSpeed) return enter(this, ST_LONG_JUMP);
    return enter(this, ST_JUMP);
}

s32 Player::TryGroundAttack() {
    if (mHeldObj) return enter(this, ST_THROW);
    if (CurrentCharacter() == kDinnet && !mGiantForm) return enter(this, ST_TONGUE);
    // A side flip or jump stage 2 dives at any speed; otherwise the speed must reach the scaled
    // 32.0. At a scale of one, a run at 33.0 is raised to 36.0 for the dive.
    if (!held(kKeyJump) && !mGiantForm &&
        (horzSpeed >= scaled(this, kDiveSpeed) || IsInState(ST_SIDE_FLIP) ||
         (IsInState(ST_JUMP) && mJumpStage == 2))) {
        const fx32 least = scaled(this, kDiveLeastSpeed);
        if (horzSpeed < least) horzSpeed = least;
        return enter(this, ST_DIVE);
    }
    mComboStep = mAirborne ? kComboInAir : 0;
    return enter(this, ST_PUNCH);
}

// Returns to the tongue only while the caught player is still in the held step; otherwise the flag
// is dropped, so later calls end at the first test.
s32 Player::CheckMouthHold() {
    if (!(mStateFlags & kFlagMouthHold)) return 0;
    Player* caught = as_player(mCarriedPlayer);
    if (caught && caught->IsInState(ST_CARRIED) && caught->mStep == kCaughtHeld) return enter(this, ST_TONGUE);
    mStateFlags &= ~kFlagMouthHold;
    return 0;
}

s32 Player::TryStartDizzy() {
    if (mAirborne || !CanBeHurt() || mExtraBodyForm || !(mBodyCyl.hitFlags & kDizzyHit)) return 0;
    return enter(this, ST_DIZZY);
}

bool Player::MouthHoldsKind6() {
    dActor_c* a = mCarriedPlayer;
    return a && slot_call<slot::OnDinnetTryEat>(a, this) == kMouthSpit;
}

// Takes the first empty place; 0 means all are full and the egg was not stored.
s32 Player::AddEgg(dActor_c* egg) {
    for (P32<dActor_c>& place : mEggs)
        if (!place) {
            place = egg;
            return 1;
        }
    return 0;
}
