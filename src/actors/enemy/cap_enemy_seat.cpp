// dCapEnemy_c as a row of the hosting table: an abstract base (no factory)
// whose table is the game image's, seated by the common overlay's base-table
// pass: the main slots return 1, slot 16 counts and runs the complete
// destructor, 17 the deleting one, the enemy base's bodies elsewhere.
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/common_factories.h"
#include "src/framework/hosting_parts.h"

namespace {

struct dCapEnemy_c_row : UnitRow {
    using cls = dCapEnemy_c;
    using base = EnemyRoot;
    using members = Members<&dCapEnemy_c::capModel, &dCapEnemy_c::capIcon>;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return image_dcapenemy_table().word; }
};
// The walking enemy with a cap (its factory; the class is hosted with its
// course): the cap enemy, then its cylinder, checker, animated model, shadow
// and material changer.
constexpr u32 kCapWalker = sizeof(dCapEnemy_c);
struct CapWalker_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "CapWalker";
    static constexpr UnitId ids[] = {{200, "MULGIN", true}, {201, "MULGIN_SMALL", false}, {202, "MULGIN_LARGE", false}};
    static constexpr u32 size = 1144;
    using base = dCapEnemy_c_row;
    using members =
        MembersAt<Member<dCcAc_c, kCapWalker>, Member<dBgCh_Actr, kCapWalker + sizeof(dCcAc_c)>,
                Member<ModelAnim, kCapWalker + sizeof(dCcAc_c) + sizeof(dBgCh_Actr)>,
                Member<ShadowModel, kCapWalker + sizeof(dCcAc_c) + sizeof(dBgCh_Actr) + sizeof(ModelAnim)>,
                Member<MaterialChanger,
                       kCapWalker + sizeof(dCcAc_c) + sizeof(dBgCh_Actr) + sizeof(ModelAnim) + sizeof(ShadowModel)>>;
};

}  // namespace

fBase_c* CapWalker_Create() { return HostingUnit<CapWalker_row>::create(); }
const ActorClassRow* cap_walker_rows(SpawnInfo* (*record_of)(u16 id)) { return UnitList<CapWalker_row>::rows(record_of); }

void seat_dCapEnemy_c() { HostingUnit<dCapEnemy_c_row>::seat(); }
void cshim_dEnemyBase_c_Dtor(dEnemyBase_c* enemy) { EnemyRoot::destroy(enemy); }
