// The contact between two players, once a frame for the touched one (run by
// the Player's frame): an attack of the other (Brusk's grab, the reaction),
// or a stomp with the other's bounce and this one's squash. Its own unit, so
// that a program can stand in for the frame's steps.
#include "src/particle/particle_manager.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr u32 kAttackMask = 0x27FE0, kReactMask = 0x26FE0, kGrabAttack = 0x1000;
constexpr u32 kSquashedVoice = 25, kSquashSound = 18, kSquashEffect = 178;
constexpr fx32 kSquashEffectAbove = 130 * kOne;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

}  // namespace

s32 Player_UpdateHeldObject(Player* p) {
    if (p->mCarrier || !p->mBodyCylOn) return 0;
    const u32 id = p->mBodyCyl.hitOwnerId;
    if (!id) return 0;
    Player* other = as_player(dActor_c::FindWithUniqueId(id));
    if (!other || other == p || online_combat_claims_contact(p, other)) return 0;
    if (player_tag_mode()) {
        if (player_is_tagger(p)) return 0;
        if (player_is_tagger(other)) {
            player_make_tagger(p);
            return 1;
        }
    }
    const u32 flags = p->mBodyCyl.hitFlags;
    if (flags & kAttackMask) {
        if (p->TryGrabPlayer(other, flags)) return 0;
        if (flags & kReactMask) p->ReactToPlayerAttack(other, flags & ~kGrabAttack);
        return 1;
    }
    if (p->mIsNoControl) return 0;
    if (!dCc_c::CanHit(p, &p->mBodyCyl, other, other->mAirborne)) return 1;
    if (!other->IsHoldFlagSet()) return 0;
    if (other->OnStompBounce()) {
        p->StartScaleBounce(0);
        dPa_c::Spawn(kSquashEffect, p->position.x, p->position.y + kSquashEffectAbove, p->position.z);
        sound(p, kSquashSound);
        voice(p, kSquashedVoice);
    }
    return 1;
}
