// What the level reads of a Player through its own services (a character
// change, the capless test). Their own unit, so that a program can stand in
// for them.
#include "src/player/player.h"
#include "src/stage/stage_services.h"

bool player_is_changing_character(const Player* p) { return Player::IsChangingCharacter(p); }
bool player_level_mode_gate(const Player* p) { return cshim_Player_LevelModeGate(const_cast<Player*>(p)) != 0; }
