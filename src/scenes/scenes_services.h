// What the scenes need of services built elsewhere: the power requests of the
// screens, the player slots and characters, the players' status words. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/power_manager.cpp and seams/common_actors.cpp.
#pragma once

#include "hosting/types.h"

namespace Power {
// target 0 top, 1 bottom, 2 both screens; switch 1 on, 0 off; 0 when accepted.
s32 Request(u32 target, u32 on);
}  // namespace Power

// One active player per slot below n; the others cleared.
void ResetObjectSlots(int n);
// The player's character byte (the local player's also into record byte +66).
void SetPlayerCharacter(int player, int character);
// The player's 16-bit status word.
u16& player_status_word(int player);
