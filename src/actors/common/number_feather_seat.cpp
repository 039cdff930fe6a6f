// The hosting unit of the NUMBER and the WING_FEATHER: hub tables of 31 slots
// with the actor base bodies and the generic traps in 13 and 14; each class
// writes its four main slots (0, 3, 6, 9), the census in 16 and the deleting
// entry in 17.
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/number.h"
#include "src/actors/common/wing_feather.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct Number_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{330, "NUMBER", true}};
    static constexpr u32 size = kNumberFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(Number, model)>, Member<TextureSequence, offsetof(Number, digits)>>;
    using own = OwnSlots<Own<InitResources, &Number::InitResources>, Own<CleanupResources, &Number::CleanupResources>,
                         Own<Behavior, &Number::Behavior>, Own<Render, &Number::Render>>;
};
struct WingFeather_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileWingFeather, "WING_FEATHER", true}};
    static constexpr u32 size = kWingFeatherFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(WingFeather, model)>, Member<dCcAc_c, offsetof(WingFeather, cylinder)>,
                            Member<dBgCh_Actr, offsetof(WingFeather, checker)>,
                            Member<ShadowModel, offsetof(WingFeather, shadow)>>;
    using own = OwnSlots<Own<InitResources, &WingFeather::InitResources>,
                         Own<CleanupResources, &WingFeather::CleanupResources>, Own<Behavior, &WingFeather::Behavior>,
                         Own<Render, &WingFeather::Render>>;
};
#pragma GCC diagnostic pop

}  // namespace

void seat_Number() { HostingUnit<Number_row>::seat(); }
fBase_c* Number_Create() { return HostingUnit<Number_row>::create(); }
void seat_WingFeather() { HostingUnit<WingFeather_row>::seat(); }
fBase_c* WingFeather_Create() { return HostingUnit<WingFeather_row>::create(); }
