// The star count a slot's tag shows (render/twod): the slot's star byte.
#include "src/versus/vs_rules.h"

int player_star_count(int slot) { return VsRules_PlayerStarByte(slot); }
