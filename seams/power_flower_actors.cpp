// Stand-in for what the power flower uses of a service not built yet: the
// character powers, which give nothing.

#include "seams/weak.h"
#include "src/actors/common/power_flower_services.h"

WEAK void Player_GivePowerOfCharacter(Player*, u32) {}
