// The actions a ground state may start: walking off, the slide, dizziness,
// the tongue again, the attack, the jumps, the fall, the crouch and the spit;
// and the egg places.
#include "hosting/seats/slots.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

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
    Player::ChangeState(p, s);
    return 1;
}

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

}  // namespace

s32 Player::TryStartWalking(Player* p, s32 threshold) {
    if (stick() > threshold) return enter(p, ST_WALK);
    if (p->mStateFlags & kFlagLook) {
        EnterLookIfAsked(p);
        return 1;
    }
    return TryGroundAction(p, 0);
}

s32 Player::TryGroundAction(Player* p, u32 flags) {
    if (p->mStateFlags & kFlagNoGroundAction) return 0;
    if (IsSlippingDownhill(p)) {
        StartSlide(p, kSlideByFloor);
        return 1;
    }
    if (TryStartDizzy(p) || CheckMouthHold(p)) return 1;
    if (pressed(kKeyAttack)) return TryGroundAttack(p);
    if (!held(kKeyCrouch) || (flags & 1)) {
        if (pressed(kKeyJump)) return p->mJumpBlockTimer == 0 ? enter(p, ST_JUMP) : TryCrouchJump(p);
        // A missing ground height lies below everything.
        if (p->mAirborne && s64(p->position.y) - s64(p->mGroundY) >= kFallHeight) return enter(p, ST_FALL);
        return 0;
    }
    if (MouthHoldsKind6(p)) return enter(p, ST_SPIT);
    p->mStep = 0;
    return enter(p, ST_CROUCH);
}

s32 Player::TryCrouchJump(Player* p) {
    if (!pressed(kKeyJump)) return 0;
    if (p->horzSpeed == 0) return enter(p, ST_BACK_FLIP);
    if (p->mTimer && p->horzSpeed > kLongJumpSpeed) return enter(p, ST_LONG_JUMP);
    return enter(p, ST_JUMP);
}

s32 Player::TryGroundAttack(Player* p) {
    if (p->mHeldObj) return enter(p, ST_THROW);
    if (CurrentCharacter(p) == kDinnet && !p->mGiantForm) return enter(p, ST_TONGUE);
    if (!held(kKeyJump) && !p->mGiantForm &&
        (p->horzSpeed >= scaled(p, kDiveSpeed) || IsInState(p, ST_SIDE_FLIP) ||
         (IsInState(p, ST_JUMP) && p->mJumpStage == 2))) {
        const fx32 least = scaled(p, kDiveLeastSpeed);
        if (p->horzSpeed < least) p->horzSpeed = least;
        return enter(p, ST_DIVE);
    }
    p->mComboStep = p->mAirborne ? kComboInAir : 0;
    return enter(p, ST_PUNCH);
}

s32 Player::CheckMouthHold(Player* p) {
    if (!(p->mStateFlags & kFlagMouthHold)) return 0;
    Player* caught = as_player(p->mCarriedPlayer);
    if (caught && IsInState(caught, ST_CARRIED) && caught->mStep == kCaughtHeld) return enter(p, ST_TONGUE);
    p->mStateFlags &= ~kFlagMouthHold;
    return 0;
}

s32 Player::TryStartDizzy(Player* p) {
    if (p->mAirborne || !CanBeHurt(p) || p->mExtraBodyForm || !(p->mBodyCyl.hitFlags & kDizzyHit)) return 0;
    return enter(p, ST_DIZZY);
}

bool Player::MouthHoldsKind6(Player* p) {
    dActor_c* a = p->mCarriedPlayer;
    return a && slot_call<slot::OnDinnetTryEat>(a, p) == kMouthSpit;
}

s32 Player::AddEgg(Player* p, dActor_c* egg) {
    for (P32<dActor_c>& place : p->mEggs)
        if (!place) {
            place = egg;
            return 1;
        }
    return 0;
}
