// Stand-ins for what the power flower uses of data and services not built
// yet: no model files (no flower is created), no module state rows (the rows
// hold the host routines at once), and the character powers, which give
// nothing.

#include "seams/weak.h"
#include "src/actors/common/power_flower_services.h"

WEAK SharedFilePtr* power_flower_model_file(u32) { return nullptr; }
WEAK const PowerFlowerStateRows* power_flower_state_rows() { return nullptr; }
WEAK void Player_GivePowerOfCharacter(Player*, u32) {}
