// The hosting rows of the castle's fittings: the trapdoor (the ov010 unit).
#include "hosting/seats/actor_tables.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/trapdoor.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

struct daObjC1_Trap_c_row : UnitRow {
    static constexpr char class_name[] = "daObjC1_Trap_c";
    static constexpr UnitId ids[] = {{kProfileTrapdoor, "TRAP", true}};
    static constexpr u32 size = kTrapdoorFactorySize;
    using base = BgActorRoot;
    static constexpr int words = 32;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov010";
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "TRAP";
    using own = OwnSlots<Own<InitResources, &cshim_daObjC1_Trap_c_InitResources>,
                         Own<CleanupResources, &cshim_daObjC1_Trap_c_CleanupResources>,
                         Own<Behavior, &cshim_daObjC1_Trap_c_Behavior>, ProbedRender<&cshim_daObjC1_Trap_c_Render>>;
};

}  // namespace

void seat_daObjC1_Trap_c() { HostingUnit<daObjC1_Trap_c_row>::seat(); }
fBase_c* daObjC1_Trap_c_Create() { return HostingUnit<daObjC1_Trap_c_row>::create(); }
