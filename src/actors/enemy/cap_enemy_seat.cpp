// dCapEnemy_c as a row of the hosting table: an abstract base (no factory)
// whose table is the game image's, seated by the common overlay's base-table
// pass: the main slots return 1, slot 16 counts and runs the complete
// destructor, 17 the deleting one, the enemy base's bodies elsewhere.
#include <cstddef>

#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/hosting_parts.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct dCapEnemy_c_row : UnitRow {
    using base = EnemyRoot;
    using members = Members<Member<Model, offsetof(dCapEnemy_c, capModel)>,
                            Member<dCapIcon_c, offsetof(dCapEnemy_c, capIcon)>>;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return image_dcapenemy_table().word; }
};
#pragma GCC diagnostic pop

}  // namespace

void seat_dCapEnemy_c() { HostingUnit<dCapEnemy_c_row>::seat(); }
void cshim_dCapEnemy_c_Dtor(dCapEnemy_c* enemy) { HostingUnit<dCapEnemy_c_row>::destruct(enemy); }
void cshim_dEnemyBase_c_Dtor(dEnemyBase_c* enemy) { EnemyRoot::destroy(enemy); }
