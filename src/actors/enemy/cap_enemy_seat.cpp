// The cap enemy base's seat builder, which the common overlay's base-table
// pass runs (its row is in cap_enemy.h), and the enemy base's complete
// destructor for the default actor table.
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/hosting_parts.h"

void seat_dCapEnemy_c() { HostingUnit<dCapEnemy_c_row>::seat(); }
void enemy_base_destroy(dEnemyBase_c* enemy) { EnemyRoot::destroy(enemy); }
