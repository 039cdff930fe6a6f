// The hosting rows of the seaweed, the mega-mushroom tags, the ski lift and
// the mountain's rolling log: what each class's factory, seat builder and
// destructor are built from (hosting/units/hosting_unit.h).
#include <cstddef>

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/probed_bodies.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/mega_mushroom_tag.h"
#include "src/actors/common/rolling_log.h"
#include "src/actors/common/seaweed.h"
#include "src/actors/common/ski_lift.h"
#include "src/framework/hosting_parts.h"

// The log's three steps are free functions that take the object as their argument; the row below
// puts them in its slots where the other classes name member functions.
s32 cshim_RollingLogMtn_InitResources(RollingLog* self);
s32 cshim_RollingLogMtn_CleanupResources(RollingLog* self);
s32 cshim_RollingLogMtn_Behavior(RollingLog* self);

namespace {

using namespace slot;
using slot_bodies::probed_bird_render;

// Named arrays rather than literals, because they are passed as template arguments to the probed
// render, and a string literal cannot be one.
constexpr char kSkiLift[] = "SKI_LIFT", kRollingLogMtn[] = "ROLLING_LOG_MTN";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The seaweed: the compiler-built table in its objects, traps named "Seaweed".
struct daObjWakame_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjWakame_c";
    static constexpr UnitId ids[] = {{kProfileSeaweed, "SEAWEED", true}};
    // Has to cover the whole object, including the model placed at its offset in the member list.
    static constexpr u32 size = kSeaweedFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(daObjWakame_c, model)>>;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "Seaweed";
    // Goes with the ProbedRender entry in the slot list; the tag row has no render of its own and
    // gives no probe name.
    static constexpr char probe_name[] = "SEAWEED";
    using own = OwnSlots<Own<InitResources, &daObjWakame_c::InitResources>,
                         Own<CleanupResources, &daObjWakame_c::CleanupResources>,
                         Own<Behavior, &daObjWakame_c::Behavior>, ProbedRender<&daObjWakame_c::Render>>;
};
// The two tags: one class, one seat; slot 9 draws nothing.
struct daObjKinokoTag_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjKinokoTag_c";
    // Both profiles share this row, so they get the same size, cylinder and bodies. The create
    // entry takes no argument that would tell one tag from the other.
    static constexpr UnitId ids[] = {{kProfileMushroomCreateTag, "MEGA_MUSHROOM_CREATE_TAG", true},
                                     {kProfileMushroomTriggerTag, "MEGA_MUSHROOM_TAG", false}};
    static constexpr u32 size = kMushroomTagFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daObjKinokoTag_c, cylinder)>>;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "KinokoTag";
    using own = OwnSlots<Own<InitResources, &daObjKinokoTag_c::InitResources>,
                         Own<CleanupResources, &daObjKinokoTag_c::CleanupResources>,
                         Own<Behavior, &daObjKinokoTag_c::Behavior>>;
};
#pragma GCC diagnostic pop

// The solid classes: the shared base tables first, slot 31 the dBgActor_c
// entry, the shared single-model draw after the probe.
struct CourseSolidRow : UnitRow {
    // What stands here is inherited by both the ski lift and the log, so a change reaches both;
    // each derived row adds its name, ids, size and slots.
    static constexpr TableHome home = TableHome::Hub;
    using base = BgActorRoot;
    // Slots 0 to 31: one more word than a plain 31-word actor table, which makes room for the slot
    // 31 entry.
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &dbgactor_destroy;
};
// Lists no members of its own. The render slot takes a function made from the label and the class,
// so each solid class gets a separate one with its label fixed at compile time.
struct SkiLift_row : CourseSolidRow {
    static constexpr char class_name[] = "SkiLift";
    static constexpr UnitId ids[] = {{kProfileSkiLift, "SKI_LIFT", true}};
    static constexpr u32 size = kSkiLiftFactorySize;
    using own = OwnSlots<Own<InitResources, &SkiLift::InitResources>,
                         Own<CleanupResources, &SkiLift::CleanupResources>,
                         Own<Behavior, &SkiLift::Behavior>,
                         OwnWord<Render, &probed_bird_render<kSkiLift, SkiLift>>,
                         Own<OnHitByMegaChar, &SkiLift::OnHitByMegaChar>>;
};
// The row is named for the mountain profile while the class is RollingLog. Render and the
// mega-character hit come from that class; init, cleanup and behavior are the mountain functions
// declared above, so changing RollingLog's own versions of those three does not by itself change
// this row's slots.
struct RollingLogMtn_row : CourseSolidRow {
    static constexpr char class_name[] = "RollingLog";
    static constexpr UnitId ids[] = {{kProfileRollingLogMtn, "ROLLING_LOG_MTN", true}};
    // The size follows the class, not the profile, as the object built is a RollingLog.
    static constexpr u32 size = kRollingLogFactorySize;
    using own = OwnSlots<Own<InitResources, &cshim_RollingLogMtn_InitResources>,
                         Own<CleanupResources, &cshim_RollingLogMtn_CleanupResources>,
                         Own<Behavior, &cshim_RollingLogMtn_Behavior>,
                         OwnWord<Render, &probed_bird_render<kRollingLogMtn, RollingLog>>,
                         Own<OnHitByMegaChar, &RollingLog::OnHitByMegaChar>>;
};

}  // namespace

// Each class has a pair of plain functions, one for its seat and one for its factory. Both are
// made from the same row, so the table and the object it serves cannot be described differently.
void seat_daObjWakame_c() { HostingUnit<daObjWakame_c_row>::seat(); }
fBase_c* daObjWakame_c_Create() { return HostingUnit<daObjWakame_c_row>::create(); }
void seat_daObjKinokoTag_c() { HostingUnit<daObjKinokoTag_c_row>::seat(); }
// Serves both tag profiles, since the row carries both ids.
fBase_c* daObjKinokoTag_c_Create() { return HostingUnit<daObjKinokoTag_c_row>::create(); }
void seat_SkiLift() { HostingUnit<SkiLift_row>::seat(); }
fBase_c* SkiLift_Create() { return HostingUnit<SkiLift_row>::create(); }
void seat_RollingLogMtn() { HostingUnit<RollingLogMtn_row>::seat(); }
// Gives back the process base type, as the other factories here do, so callers need not know the
// class.
fBase_c* RollingLogMtn_Create() { return HostingUnit<RollingLogMtn_row>::create(); }
