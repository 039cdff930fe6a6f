// What other actors give the Player of its timed forms and ask of them: the
// two forms a cap gives, the power a flower gives the player's character,
// whether things pass through the player, whether it counts as attacking an
// actor that it falls on, and the strength of its throw.
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/actors/common/power_flower_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/player/player.h"

namespace {

constexpr u8 kGiantThrowPower = 4;

}  // namespace

// A cap of the heavy kinds: the extra body form (it walks under water), for
// the cap's frames; the form's start refuses during a character change.
void Player_GivePowerA(Player* p, u16 frames) {
    if (p && p->StartExtraBodyForm() == 0) p->mCapTimer = frames;
}

// A cap of the clear kinds: the texture form (nothing can hurt the player and
// things pass through it), for the cap's frames.
void Player_GivePowerB(Player* p, u16 frames) {
    if (!p) return;
    p->StartTextureForm();
    p->mCapTimer = frames;
}

bool Player_IsUntouchable(const Player* p) { return p && p->mTextureForm != 0; }

void Player_GivePowerOfCharacter(Player* p, u32 character) {
    if (!p) return;
    switch (character) {
        case kPello: p->StartAltForm(); break;
        case kGarro: p->StartTextureForm(); break;
        case kBrusk: p->StartExtraBodyForm(); break;
        case kDinnet: p->StartMouthPower(); break;
        default: break;
    }
}

// The states whose attack cylinder is out, and the giant form, whose touch
// defeats what it falls on.
bool Player_IsAttacking(const Player* p) {
    if (!p) return false;
    if (p->mGiantForm) return true;
    for (PlayerStateId s : {ST_PUNCH, ST_CROUCH_KICK, ST_SLIDE_KICK, ST_GROUND_POUND, ST_DIVE})
        if (p->IsInState(s)) return true;
    return false;
}

// The throw tables have a column per character and one for the giant.
u32 Player_ThrowPower(const Player* p) {
    if (!p) return 0;
    if (p->mGiantForm) return kGiantThrowPower;
    return Player::CharacterColumn(p->CurrentCharacter());
}

// The giant form, for the objects that grant it (the mega mushroom's collect).
void Player_BecomeGiant(Player* player) {
    if (player) player->BecomeGiant();
}
