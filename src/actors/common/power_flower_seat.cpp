// The hosting rows of the common object group that holds the power flower and
// the endless-stairs zone: hub tables of 31 slots. The flower's traps name the
// group ("ov002g200"); its builder seats the flower's state halves first. Own
// slots: the flower 0, 3, 6, 9 (after the probe "POWER_FLOWER"), 16, 17 and
// 18; the zone 0 and 6 (3 and 9 return 1), 16 and 17.
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/mugen_bgm.h"
#include "src/actors/common/power_flower.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

Model* flower_model(PowerFlower* f) { return &f->flower; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct PowerFlower_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "PowerFlower";
    static constexpr UnitId ids[] = {{kProfilePowerFlower, "POWER_FLOWER", true}};
    static constexpr u32 size = sizeof(PowerFlower);
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(PowerFlower, bud)>, Member<Model, offsetof(PowerFlower, flower)>,
                            Member<ShadowModel, offsetof(PowerFlower, shadow)>,
                            Member<dCcAc_c, offsetof(PowerFlower, cylinder)>,
                            Member<dBgCh_Actr, offsetof(PowerFlower, checker)>>;
    using states = StateSeat<&port_powerflower_state_seat>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov002g200";
    static constexpr char probe_name[] = "POWER_FLOWER";
    using own = OwnSlots<Own<InitResources, &PowerFlower::InitResources>,
                         Own<CleanupResources, &PowerFlower::CleanupResources>, Own<Behavior, &PowerFlower::Behavior>,
                         ProbedRender<&PowerFlower::Render, &flower_model>,
                         Own<OnDinnetTryEat, &PowerFlower::OnDinnetTryEat>>;
};
#pragma GCC diagnostic pop

struct MugenBgm_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "MugenBgm";
    static constexpr UnitId ids[] = {{kProfileMugenBgm, "MUGEN_BGM", true}};
    static constexpr u32 size = kMugenBgmFactorySize;
    using base = ActorRoot;
    using own = OwnSlots<Own<InitResources, &MugenBgm::InitResources>, Own<Behavior, &MugenBgm::Behavior>>;
};

}  // namespace

void seat_PowerFlower() { HostingUnit<PowerFlower_row>::seat(); }
fBase_c* PowerFlower_Create() { return HostingUnit<PowerFlower_row>::create(); }
void seat_MugenBgm() { HostingUnit<MugenBgm_row>::seat(); }
fBase_c* MugenBgm_Create() { return HostingUnit<MugenBgm_row>::create(); }
