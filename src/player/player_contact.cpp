// Contacts: an enemy or object touching the player (the hurt with its
// knock-back from the game's table, or the player's own hit on it), another
// player's attack, Brusk's grab of another player and the bounce of a player
// that stomped another.
#include <bitset>
#include <cstdio>

#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr u32 kGrabAttack = 0x1000;
// The first two masks are disjoint and kOwnAttackFlags is their union: 0x380 | 0x40 = 0x3C0. A bit
// added to one of them has to be added to the union too.
constexpr u32 kKnockFlags = 0x380, kSmallHit = 0x40, kOwnAttackFlags = 0x3C0;
constexpr u32 kKnockSound = 10, kSmallHitSound = 9;
constexpr fx32 kKnockRise = 0x20000, kPlainRise = 0x18000;
constexpr u32 kMaterialFormEntry = 17;
constexpr Vec3 kHitEffectsAt{0, 80 * kOne, 100 * kOne};
constexpr u32 kBounceVoice = 20;
constexpr fx32 kBurnBounceRise = 0x40000;
constexpr u16 kChainAfterStomp = 10;

// The knock-back index of an actor parameter past the game's table takes the
// plain hit's entry; the first such actor of each class is named once.
std::bitset<0x10000>& told_classes() {
    static std::bitset<0x10000> told;
    return told;
}

// The table is rows of four characters, one row per actor parameter: parameter 2 with column 1
// reads entry 2 * 4 + 1 = 9. The index is computed in 64 bits so that a huge parameter cannot wrap
// round into a valid entry. An unbound or empty table gives 0, which leaves only the fixed rise.
u32 knock_back_speed(Player* p, dActor_c* actor) {
    const auto t = data_table<const u16>("player.knockback_speeds");
    if (!t || t.count == 0) return 0;
    const u32 character = Player::CharacterColumn(p->CurrentCharacter());
    if (p->mExtraBodyForm) return kMaterialFormEntry < t.count ? t[kMaterialFormEntry] : 0;
    const u64 index = u64(actor->param) * 4 + character;
    if (index < t.count) return t[u32(index)];
    if (!told_classes().test(actor->profileId)) {
        told_classes().set(actor->profileId);
        std::fprintf(stderr,
                     "[player] knock-back: actor %u's parameter 0x%X is past the table's %u entries: the plain hit's "
                     "entry is used\n",
                     unsigned(actor->profileId), unsigned(actor->param), unsigned(t.count));
    }
    return character < t.count ? t[character] : 0;
}

// The knock-back of another player's attack: by the attacker's and this
// player's characters; a row past the table (the extra-body row of a short
// table) knocks nothing back.
bool player_knock_back_speed(Player* p, Player* attacker, fx32* speed) {
    // The same table is read with the attacker's column as the row: attacker column 2 against own
    // column 1 gives entry 9. On false, *speed is left untouched.
    const auto t = data_table<const u16>("player.knockback_speeds");
    const u32 index = p->mExtraBodyForm ? kMaterialFormEntry
                                        : Player::CharacterColumn(attacker->CurrentCharacter()) * 4 +
                                              Player::CharacterColumn(p->CurrentCharacter());
    if (!t || index >= t.count) return false;
    *speed = fx32(t[index]);
    return true;
}

}  // namespace

// The result is the actor's latch value when that is already set, 1 when the hurt or the player's
// own hit took effect, and 0 otherwise. The latch is tested first, so a contact already answered
// neither hurts nor hits again while it stays set.
s32 Player::OnActorContact(dActor_c* actor, u32 flags) {
    if (!actor || !CanBeHurt()) return 0;
    if (u8* latch = actor_contact_latch(actor); latch && *latch) return *latch;
    if (NotPunching(actor)) {
        if (flags & kKnockFlags) mKnockMarker = 1;
        // A hurt that is refused falls through to the test of the player's own attack below, so a
        // single call applies at most one of the two.
        if (Hurt(&actor->position, 1, fx32(actor->param + 1), 0, 0, 0)) {
            Vec3 at;
            Vec3::RotateYAdd(&at, &position, rotation[1], &kHitEffectsAt);
            SpawnHitEffects(&at);
            PlayHitSound(flags);
            const fx32 d = fx32(knock_back_speed(this, actor));
            // The plain hit pushes at eight times the table's speed. A knocking hit halves that
            // and turns the rest upward: d = 0x1000 gives horzSpeed 0x4000 and velocity.y 0x8000 +
            // 0x20000 = 0x28000, against 0x8000 and 0x18000 for the plain hit.
            horzSpeed = d << 3;
            if (flags & kKnockFlags) {
                velocity.y = d * 8 + kKnockRise;
                horzSpeed = d * 4;
            } else {
                velocity.y = kPlainRise;
            }
            return 1;
        }
    }
    if ((mAttackCyl.kind & kOwnAttackFlags) && actor_accepts_hit(actor, this)) {
        if (u8* latch = actor_contact_latch(actor)) *latch = 1;
        mHitDone = 1;
        return 1;
    }
    return 0;
}

s32 Player::ReactToPlayerAttack(Player* attacker, u32 flags) {
    if (!attacker || !CanBeHurt()) return 0;
    Hurt(&attacker->position, 1, 0, 0, u32(attacker->CurrentCharacter()) + 1, 1);
    fx32 d = 0;
    // Without a table entry the contact still counts as handled, and the speeds stay as Hurt left
    // them.
    if (!player_knock_back_speed(this, attacker, &d)) return 1;
    if (flags & kKnockFlags) {
        mAirborne = 1;
        velocity.y = d * 8 + kKnockRise;
        horzSpeed = d * 4;
    } else {
        horzSpeed = d * 8;
        velocity.y = kPlainRise;
    }
    return 1;
}

void Player::PlayHitSound(u32 flags) {
    if (flags & kKnockFlags) sound(this, kKnockSound);
    else if (flags & kSmallHit) sound(this, kSmallHitSound);
}

void Player::SpawnHitEffects(const Vec3* at) {
    // Adding 0x8000 is half a turn, so the effects are aimed behind the player: yaw 0 gives an
    // axis of z = -1 in fixed point.
    const u16 back = u16(rotation[1] + 0x8000);
    const s16 axis[3] = {s16(sin_of(back)), 0, s16(cos_of(back))};
    if (CurrentCharacter() == kBrusk) {
        dPa_c::SpawnOrMove(0, 303, at->x, at->y, at->z, axis, nullptr);
        dPa_c::SpawnOrMove(0, 304, at->x, at->y, at->z, axis, nullptr);
        dPa_c::SpawnOrMove(0, 305, at->x, at->y, at->z, nullptr, nullptr);
    } else {
        dPa_c::SpawnOrMove(0, 191, at->x, at->y, at->z, axis, nullptr);
        dPa_c::SpawnOrMove(0, 192, at->x, at->y, at->z, nullptr, nullptr);
    }
}

void Player::PlayHurtVoice(u32 kind) {
    if (const u32* voices = data_binding<const u32>("player.hurt_voices")) voice(this, voices[kind & 1]);
}

s32 Player::TryGrabPlayer(Player* other, u32 flags) {
    if (!(flags & kGrabAttack) || !other || other->CurrentCharacter() != kBrusk) return 0;
    // Only a dizzy player, or a hurt one whose mTimer is still nonzero, can be grabbed. On 0 the
    // caller goes on to treat the remaining flags as an ordinary attack.
    if (!IsInState(ST_DIZZY) && !(IsInState(ST_HURT) && mTimer)) return 0;
    EnterGrabbed(other);
    return 1;
}

s32 Player::OnStompBounce() {
    // Returning 0 here makes the caller skip the stomped player's squash, effect and sounds.
    if (IsInState(ST_GROUND_POUND)) return 0;
    voice(this, kBounceVoice);
    if (IsInState(ST_BURN_BOUNCE)) {
        velocity.y = kBurnBounceRise;
        return 1;
    }
    // This has to be tested before ChangeState, since the player is sent into ST_JUMP whatever
    // state it was in. Only a bounce out of a jump sets the timer.
    if (IsInState(ST_JUMP)) mLandTimer = kChainAfterStomp;
    ChangeState(ST_JUMP);
    return 1;
}

