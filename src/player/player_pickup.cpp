// Picking up an actor that offers itself to the hands: the pick-up test of
// the grab, the swim and the dive, and the pick-up that takes the actor and
// enters the lifting state that fits it.
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/player/player.h"

namespace {

// The actor offers itself (flag 0x80); the pick-up clears its thrown and
// 0x2000 flags and marks it held.
constexpr u32 kOffersItself = 0x80, kHeld = 0x100, kThrown = 0x400, kPickupClears = 0x2000;
// The kick (the third punch index) grabs nothing.
constexpr u8 kKickStep = 2;
// The heavy pair is lifted into the heavy carry and is not taken in a dive;
// the tail is swung round.
constexpr u16 kKingFizZot = 189, kHeftrog = 190, kSwungTail = 278;

bool heavy_pair(const dActor_c* a) { return a->profileId == kKingFizZot || a->profileId == kHeftrog; }

}  // namespace

s32 Player::TryPickUp(dActor_c* actor) {
    if (!actor || mHeldObj || !(actor->actorFlags & kOffersItself)) return 0;
    const bool allowed = (IsInState(ST_PUNCH) && mComboStep != kKickStep) || IsInState(ST_SWIM) ||
                         (IsInState(ST_DIVE) && !heavy_pair(actor));
    if (!allowed) return 0;
    PickUp(actor);
    return 1;
}

void Player::PickUp(dActor_c* actor) {
    mHeldObj = actor;
    actor->actorFlags = (actor->actorFlags & ~(kThrown | kPickupClears)) | kHeld;
    horzSpeed = 0;
    // The giant form holds what it takes in the state it is in.
    if (mGiantForm) return;
    if (actor->profileId == kSwungTail) {
        mStep = 0;
        ChangeState(ST_SWING);
        return;
    }
    if (IsInState(ST_DIVE)) return;
    mStep = 0;
    ChangeState(heavy_pair(actor) ? ST_CARRY_HEAVY : ST_CARRY);
}

// The pick-up as the castle's actors ask for it (a caught rabbit) and as the
// course objects ask for it (a touched crate).
s32 Player_TryBeginTalk(Player* player, dActor_c* actor) { return player && player->TryPickUp(actor) ? 1 : 0; }
bool Player_TryPickUp(Player* player, dActor_c* actor) { return player && player->TryPickUp(actor) != 0; }
