// The kind of the attack a Player's attack cylinder carries, as the brick
// blocks' reactions read it: 0 the first punch, 1 the second, 2 the kick, 3
// the crouch kick. The cylinder's kind bits tell them: 0x40 the punches (told
// apart by the combo step), 0x80 the kick (Brusk's swing of a player carries
// it too); the crouch kick (0x100) and every other attack (the slide kick,
// the dive, the pound, the grab) answer 3, which breaks no block. A unit of
// its own so that the blocks' tests can choose the kind.
#include "src/framework/brick_block.h"
#include "src/player/player.h"

namespace {
constexpr u32 kPunchBits = 0x40, kKickBits = 0x80;
constexpr u8 kSecondPunch = 1, kKick = 2, kNoBreak = 3;
}  // namespace

u8 player_attack_kind(const Player* attacker) {
    if (!attacker) return kNoBreak;
    const u32 bits = attacker->mAttackCyl.kind;
    if (bits & kPunchBits) return attacker->mComboStep == kSecondPunch ? kSecondPunch : 0;
    if (bits & kKickBits) return kKick;
    return kNoBreak;
}
