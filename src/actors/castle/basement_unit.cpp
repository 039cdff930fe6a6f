// The ov012 unit's hosting rows: the switch pillar and the basement water,
// 32-slot dBgActor_c tables whose traps name the unit.
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/render_entries.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/basement.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

// own names the slots the pillar answers itself: the four life-cycle calls and the ground pound,
// which goes through a cshim function instead of naming the method. A new override needs an entry
// here as well as a method.
struct daObjC0_Switch_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjC0_Switch_c";
    static constexpr UnitId ids[] = {{kProfileSwitchPillar, "SWITCH_PILLAR", true}};
    // The header asserts that the struct fits in these 800 bytes, so added fields must stay within
    // them.
    static constexpr u32 size = kSwitchPillarFactorySize;
    using base = BgActorRoot;
    static constexpr int words = 32;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov012";
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "SWITCH_PILLAR";
    using own = OwnSlots<Own<InitResources, &daObjC0_Switch_c::InitResources>,
                         Own<CleanupResources, &daObjC0_Switch_c::CleanupResources>,
                         Own<Behavior, &daObjC0_Switch_c::Behavior>,
                         ProbedRender<&daObjC0_Switch_c::Render>,
                         Own<OnGroundPounded, &cshim_daObjC0_Switch_c_OnGroundPounded>>;
};

// Unlike the pillar's row, this one lists a member, the TextureTransformer, by type and offset.
// The offset is computed from the struct, so moving the field needs no change here, but changing
// its type does.
struct BasementWater_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "BasementWater";
    static constexpr UnitId ids[] = {{kProfileBasementWater, "BASEMENT_WATER", true}};
    static constexpr u32 size = kBasementWaterFactorySize;
    using base = BgActorRoot;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    using members = MembersAt<Member<TextureTransformer, offsetof(BasementWater, textureAnim)>>;
#pragma GCC diagnostic pop
    static constexpr int words = 32;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov012";
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BASEMENT_WATER";
    using own = OwnSlots<Own<InitResources, &BasementWater::InitResources>,
                         Own<CleanupResources, &BasementWater::CleanupResources>,
                         Own<Behavior, &BasementWater::Behavior>, ProbedRender<&BasementWater_Render>>;
};

}  // namespace

// The rows sit in the unnamed namespace, so other units reach them through these four functions:
// one seats each class's table, one creates the actor and hands it back as its fBase_c base.
void seat_daObjC0_Switch_c() { HostingUnit<daObjC0_Switch_c_row>::seat(); }
void seat_BasementWater() { HostingUnit<BasementWater_row>::seat(); }
fBase_c* daObjC0_Switch_c_Create() { return HostingUnit<daObjC0_Switch_c_row>::create(); }
fBase_c* BasementWater_Create() { return HostingUnit<BasementWater_row>::create(); }
