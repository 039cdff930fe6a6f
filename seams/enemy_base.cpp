// Stand-in for the enemy base until it is built: it gives no death-state
// lists, so the death-state check seats nothing.

#include "hosting/states/state_services.h"
#include "seams/weak.h"

WEAK const EnemyDeathStateLists* enemy_death_state_lists() { return nullptr; }
