// The hosting rows of the path lift, the question switch, the enemy switch
// tag and the enemy spawner: their factories, seat builders and tables.
#include "hosting/units/hosting_unit.h"
#include "hosting/seats/render_entries.h"
#include "src/actors/common/enemy_switch_tag.h"
#include "src/actors/common/path_lift.h"
#include "src/actors/common/question_switch.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

// The tag and the spawner: one small unit, generic traps, Render returns 1.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct EnemySwitchTag_row : UnitRow {
    static constexpr char class_name[] = "EnemySwitchTag";
    static constexpr UnitId ids[] = {{kProfileEnemySwitchTag, "ENEMY_SWITCH_TAG", true}};
    // The size is a constant of its own and not sizeof(EnemySwitchTag), while the cylinder's
    // offset below is taken from the class. A change of layout therefore moves the offset by
    // itself but leaves this number as it was.
    static constexpr u32 size = kEnemySwitchTagFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(EnemySwitchTag, cylinder)>>;
    static constexpr TableHome home = TableHome::Image;
    using own = OwnSlots<Own<InitResources, &EnemySwitchTag::InitResources>,
                         Own<CleanupResources, &EnemySwitchTag::CleanupResources>,
                         Own<Behavior, &EnemySwitchTag::Behavior>>;
};
#pragma GCC diagnostic pop
struct EnemySpawner_row : UnitRow {
    static constexpr char class_name[] = "EnemySpawner";
    static constexpr UnitId ids[] = {{kProfileEnemySpawner, "ENEMY_SPAWNER", true}};
    static constexpr u32 size = kEnemySpawnerFactorySize;
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Image;
    using own = OwnSlots<Own<InitResources, &EnemySpawner::InitResources>,
                         Own<CleanupResources, &EnemySpawner::CleanupResources>,
                         Own<Behavior, &EnemySpawner::Behavior>>;
};

// The question switch: a unit of its own; its objects hold the class's
// compiler-built table.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct daObjHatenaSwitch_c_row : UnitRow {
    static constexpr char class_name[] = "daObjHatenaSwitch_c";
    static constexpr UnitId ids[] = {{kProfileQuestionSwitch, "QUESTION_SWITCH", true}};
    static constexpr u32 size = kQuestionSwitchFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<dBgW_KcMbg, offsetof(daObjHatenaSwitch_c, raisedMesh)>,
                            Member<dBgW_KcMbg, offsetof(daObjHatenaSwitch_c, pressedMesh)>,
                            Member<ModelAnim, offsetof(daObjHatenaSwitch_c, switchModel)>>;
    // The count includes slot 0, so 32 words are slots 0 to 31. The lift rows below set 33 because
    // they also fill slot 32.
    static constexpr int words = 32;
    static constexpr TableHome home = TableHome::Image;
    // The own list below does not alter the table the compiler makes for the class. The two name
    // the methods separately, so an override added to the class needs its entry here as well if
    // both are to agree.
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    // Goes with ProbedRender in the own list: the two rows here that use it each set a probe_name,
    // and the other rows set none. The text is the same as the name in ids.
    static constexpr char probe_name[] = "QUESTION_SWITCH";
    using own = OwnSlots<Own<InitResources, &daObjHatenaSwitch_c::InitResources>,
                         Own<CleanupResources, &daObjHatenaSwitch_c::CleanupResources>,
                         Own<Behavior, &daObjHatenaSwitch_c::Behavior>,
                         ProbedRender<&daObjHatenaSwitch_c::Render>,
                         Own<OnGroundPounded, &cshim_daObjHatenaSwitch_c_OnGroundPounded>>;
};
#pragma GCC diagnostic pop

// The path lifts: the abstract base's 33-slot table (its main slots trap, 32
// is the ride entry), and the plain lift on it; the base's state seat first.
constexpr char kPathLiftBase[] = "PathLiftActor_c-base";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The row has no ids and no size because nothing here creates an object from it; it serves as the
// base of daObjPathLift_c_row. The four trapped slots share one label, which has to be a named
// array since a string literal cannot be a template argument.
struct dPathLiftActor_c_row : UnitRow {
    static constexpr char class_name[] = "dPathLiftActor_c";
    using base = BgActorRoot;
    using members = MembersAt<Member<Model, offsetof(dPathLiftActor_c, markers), 3>>;
    static constexpr int words = 33;
    static constexpr TableHome home = TableHome::Image;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    using own = OwnSlots<Trapped<InitResources, kPathLiftBase>, Trapped<CleanupResources, kPathLiftBase>,
                         Trapped<Behavior, kPathLiftBase>, Trapped<Render, kPathLiftBase>,
                         Own<PathLiftSlot32, &cshim_dPathLiftActor_c_OnRide>>;
};
// Supplies real methods for the four slots the base row traps, and names the same ride entry in
// slot 32 again. The base alias is not C++ inheritance: the struct derives from UnitRow, so words,
// home, trap_form and trap_word do not carry over by name lookup and are repeated.
struct daObjPathLift_c_row : UnitRow {
    static constexpr char class_name[] = "daObjPathLift_c";
    static constexpr UnitId ids[] = {{kProfilePathLift, "PATH_LIFT", true}};
    static constexpr u32 size = kPathLiftFactorySize;
    using base = dPathLiftActor_c_row;
    using members = MembersAt<Member<ShadowModel, offsetof(daObjPathLift_c, shadow)>>;
    static constexpr int words = 33;
    static constexpr TableHome home = TableHome::Image;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    static constexpr char probe_name[] = "PATH_LIFT";
    using prelude = Calls<&port_pathlift_state_seat>;
    using own = OwnSlots<Own<InitResources, &daObjPathLift_c::InitResources>,
                         Own<CleanupResources, &daObjPathLift_c::CleanupResources>,
                         Own<Behavior, &daObjPathLift_c::Behavior>,
                         ProbedRender<&daObjPathLift_c::Render>,
                         Own<PathLiftSlot32, &cshim_dPathLiftActor_c_OnRide>>;
};
#pragma GCC diagnostic pop

}  // namespace

// The rows are types of the unnamed namespace, so other source files reach them only through these
// eight functions. Each create and seat pair must name the same row, or the objects made and the
// table seated would belong to different classes.
fBase_c* daObjPathLift_c_Create() { return HostingUnit<daObjPathLift_c_row>::create(); }
void seat_daObjPathLift_c() { HostingUnit<daObjPathLift_c_row>::seat(); }
fBase_c* daObjHatenaSwitch_c_Create() { return HostingUnit<daObjHatenaSwitch_c_row>::create(); }
void seat_daObjHatenaSwitch_c() { HostingUnit<daObjHatenaSwitch_c_row>::seat(); }
fBase_c* EnemySwitchTag_Create() { return HostingUnit<EnemySwitchTag_row>::create(); }
fBase_c* EnemySpawner_Create() { return HostingUnit<EnemySpawner_row>::create(); }
void seat_EnemySwitchTag() { HostingUnit<EnemySwitchTag_row>::seat(); }
void seat_EnemySpawner() { HostingUnit<EnemySpawner_row>::seat(); }
