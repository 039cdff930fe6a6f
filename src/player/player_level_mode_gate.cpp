// The capless test: whether the player shows its capless body (the cap
// variant the drawing uses). Its own unit, so that a program can stand in for
// the frame's steps.
#include "src/player/player_moves.h"
#include "src/save/save_data_services.h"

namespace {

constexpr s8 kCaplessFreeLevel = 31;
constexpr int kGameModeVersus = 1, kGameModeMinigame = 2;

}  // namespace

u8 Player_LevelModeGate(Player* p) {
    if (game_current_level() == kCaplessFreeLevel) return 0;
    const int mode = game_mode();
    if (mode != kGameModeVersus && mode != kGameModeMinigame && !p->IsInState(ST_SCRIPTED_FLIGHT) &&
        SaveData::IsCharacterBitSet())
        return 1;
    return p->CurrentCharacter() != kDinnet && p->mCapLost;
}

