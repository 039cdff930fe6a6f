// What the level and its actors read of a Player through their own services
// (a character change, the capless test, the light beam's floor test). Their
// own unit, so that a program can stand in for them.
#include "src/actors/common/light_beam.h"
#include "src/player/player.h"
#include "src/stage/stage_services.h"

bool player_is_changing_character(const Player* p) { return p->IsChangingCharacter(); }
bool player_level_mode_gate(const Player* p) { return Player_LevelModeGate(const_cast<Player*>(p)) != 0; }

// The beam's view mode is the kind of the floor the player stands on: kind 13
// is the sunlit floor under the beam, where the player looks up out of the
// window (the look-up warp tests the same kind).
u8 player_view_mode_byte(const Player* p) { return p ? u8(p->mFloorKind) : 0; }
