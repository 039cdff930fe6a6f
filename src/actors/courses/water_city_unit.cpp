// The ov029 unit's hosting rows: the water city's eight classes. Each seat
// builder runs the module's once block when its flag is clear, then writes
// the class's table in the game's image (the unit's own when the image has
// none): the default base bodies with the unit's traps ("ov029") in slots 13
// and 14, then the class's own slots. The solid lifts and platforms run the
// shared dBgActor_c census and destructors; the diamond, the plank and the
// water their own.
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/probed_bodies.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/rotating_platform.h"
#include "src/actors/courses/floating_raft.h"
#include "src/actors/courses/water_city.h"
#include "src/actors/castle/bird.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;
using slot_bodies::probed_bird_render;

// Describes each class as a compile-time row and hands it to HostingUnit, whose seat and create
// are called by the functions at the end. The rows are layered templates: Ov029Row gives the image
// table, trap name and once block, Ov029SolidRow the solid base, Ov029SharedDtorRow the shared
// census target, and the concrete rows their names and own slots. A member redefined in a derived
// row hides the inherited one, so a layer that redefines prelude has to repeat what it still
// wants.
constexpr char kCageLiftLabel[] = "CAGE_LIFT";

void once_block() {
    // ov029_unit_init tests the same flag, so a repeat call would return at once. Every row has
    // this in its prelude, so whichever class is seated first gets the module's file references
    // built.
    if (!ov029_once_flag()) ov029_unit_init();
}

// The unit's rows: the game's image holds their tables; traps named "ov029".
template <u16 Profile> struct Ov029Row : UnitRow {
    static constexpr TableHome home = TableHome::Image;
    // water_city_class_table answers null for a profile outside its switch, so a new row also
    // needs a case there to get its table from the image.
    static u32* image_table() { return water_city_class_table(Profile); }
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov029";
    using prelude = Calls<&once_block>;
};
// The solid ones: 32 slots, the shared dBgActor_c tables first.
template <u16 Profile> struct Ov029SolidRow : Ov029Row<Profile> {
    using base = BgActorRoot;
    // The prelude below replaces the inherited one, so once_block is listed again, ahead of the
    // shared base tables.
    static constexpr int words = 32;
    using prelude = Calls<&once_block, &seat_shared_actor_base_tables>;
};
// ... with the dBgActor_c census and destructors.
template <u16 Profile> struct Ov029SharedDtorRow : Ov029SolidRow<Profile> {
    // The plank and the water stop at the layer above and list the members they add in Members
    // instead.
    static constexpr auto census_target = &dbgactor_destroy;
};

// The lift has no drawing code of its own: its Render slot is filled with Bird's.
struct daObjWc_Obj02_c_row : Ov029SharedDtorRow<kProfileArrowLift> {
    using cls = daObjWc_Obj02_c;
    static constexpr char class_name[] = "daObjWc_Obj02_c";
    static constexpr UnitId ids[] = {{kProfileArrowLift, "ARROW_LIFT", true}};
    static constexpr u32 size = kArrowLiftFactorySize;
    using own = OwnSlots<Own<InitResources, &daObjWc_Obj02_c::InitResources>,
                         Own<CleanupResources, &daObjWc_Obj02_c::CleanupResources>,
                         Own<Behavior, &daObjWc_Obj02_c::Behavior>, Own<Render, &Bird::Render>>;
};
// Render is an instantiation of probed_bird_render with the label as a template argument. A string
// literal cannot be one, so kCageLiftLabel has to be a named array.
struct daObjWc_Obj05_c_row : Ov029SharedDtorRow<kProfileCageLift> {
    using cls = daObjWc_Obj05_c;
    static constexpr char class_name[] = "daObjWc_Obj05_c";
    static constexpr UnitId ids[] = {{kProfileCageLift, "CAGE_LIFT", true}};
    static constexpr u32 size = kCageLiftFactorySize;
    using own = OwnSlots<Own<InitResources, &daObjWc_Obj05_c::InitResources>,
                         Own<CleanupResources, &daObjWc_Obj05_c::CleanupResources>,
                         Own<Behavior, &daObjWc_Obj05_c::Behavior>,
                         OwnWord<Render, &probed_bird_render<kCageLiftLabel, dBgActor_c>>>;
};
// The floating platforms: rafts, each profile with its own set-up.
template <u16 Profile, auto Init> struct FloatingPlatformRow : Ov029SharedDtorRow<Profile> {
    // Both raft profiles run the same class, so one sizeof serves them. Init receives a free
    // function that takes the raft as a pointer, whereas the other slots name member functions.
    static constexpr u32 size = sizeof(daObjKi_Ita_c);
    using own = OwnSlots<Own<InitResources, Init>, Own<CleanupResources, &daObjKi_Ita_c::CleanupResources>,
                         Own<Behavior, &daObjKi_Ita_c::Behavior>, Own<Render, &Bird::Render>>;
};
// Differs from the square row in profile, label and set-up; the two set-ups in turn differ in the
// file record they look up.
struct FloatRectangle_row : FloatingPlatformRow<kProfileFloatRectangle, &ov029_FloatRectangle_InitResources> {
    static constexpr char class_name[] = "daObjKi_Ita_c";
    static constexpr UnitId ids[] = {{kProfileFloatRectangle, "FLOAT_ON_WATER_PLATFORM_TID_RECTANGLE", true}};
};
struct FloatSquare_row : FloatingPlatformRow<kProfileFloatSquare, &ov029_FloatSquare_InitResources> {
    static constexpr char class_name[] = "daObjKi_Ita_c";
    static constexpr UnitId ids[] = {{kProfileFloatSquare, "FLOAT_ON_WATER_PLATFORM_TID_SQUARE", true}};
};
// InitResources and CleanupResources are replaced as a pair, because both must name the same file
// record: what the first loads, the second releases.
struct RotatingPlatformTid_row : Ov029SharedDtorRow<kProfileRotatingPlatformTid> {
    static constexpr char class_name[] = "RotatingPlatform";
    static constexpr UnitId ids[] = {{kProfileRotatingPlatformTid, "ROTATING_PLATFORM_TID", true}};
    static constexpr u32 size = kRotatingPlatformTidFactorySize;
    using own = OwnSlots<Own<InitResources, &ov029_RotatingPlatform_InitResources>,
                         Own<CleanupResources, &ov029_RotatingPlatform_CleanupResources>,
                         Own<Behavior, &RotatingPlatform::Behavior>, Own<Render, &Bird::Render>>;
};
// Takes the solid base but has its own model member and its own Render, which can leave the plank
// undrawn while its mesh stays solid.
struct daObjWc_Obj04_c_row : Ov029SolidRow<kProfileSwitchPlank> {
    using cls = daObjWc_Obj04_c;
    static constexpr char class_name[] = "daObjWc_Obj04_c";
    static constexpr UnitId ids[] = {{kProfileSwitchPlank, "SWITCH_ACTIVATED_PLANK", true}};
    static constexpr u32 size = kSwitchPlankFactorySize;
    using members = Members<&daObjWc_Obj04_c::plank>;
    using own = OwnSlots<Own<InitResources, &daObjWc_Obj04_c::InitResources>,
                         Own<CleanupResources, &daObjWc_Obj04_c::CleanupResources>,
                         Own<Behavior, &daObjWc_Obj04_c::Behavior>, Own<Render, &daObjWc_Obj04_c::Render>>;
};
// Built straight on Ov029Row: the diamond collides through a cylinder, not a mesh, so it uses
// ActorRoot and skips the shared dBgActor_c tables.
struct daObjWc_Obj03_c_row : Ov029Row<kProfileWaterDiamond> {
    using cls = daObjWc_Obj03_c;
    static constexpr char class_name[] = "daObjWc_Obj03_c";
    static constexpr UnitId ids[] = {{kProfileWaterDiamond, "WATER_DIAMOND", true}};
    static constexpr u32 size = kWaterDiamondFactorySize;
    using base = ActorRoot;
    using members = Members<&daObjWc_Obj03_c::model, &daObjWc_Obj03_c::cylinder>;
    using own = OwnSlots<Own<InitResources, &daObjWc_Obj03_c::InitResources>,
                         Own<CleanupResources, &daObjWc_Obj03_c::CleanupResources>,
                         Own<Behavior, &daObjWc_Obj03_c::Behavior>, Own<Render, &Bird::Render>>;
};
// Solid like the lifts, with texture as an added member. Its Render forwards to the castle moat
// water's, which depends on that member's offset.
struct daObjWc_Mizu_c_row : Ov029SolidRow<kProfileTidWater> {
    using cls = daObjWc_Mizu_c;
    static constexpr char class_name[] = "daObjWc_Mizu_c";
    static constexpr UnitId ids[] = {{kProfileTidWater, "TID_WATER", true}};
    static constexpr u32 size = kTidWaterFactorySize;
    using members = Members<&daObjWc_Mizu_c::texture>;
    using own = OwnSlots<Own<InitResources, &daObjWc_Mizu_c::InitResources>,
                         Own<CleanupResources, &daObjWc_Mizu_c::CleanupResources>,
                         Own<Behavior, &daObjWc_Mizu_c::Behavior>, Own<Render, &daObjWc_Mizu_c::Render>>;
};

}  // namespace

// The seat and create functions of a class must name the same row, since both take the class's
// description from it.
void seat_daObjWc_Obj02_c() { HostingUnit<daObjWc_Obj02_c_row>::seat(); }
void seat_daObjWc_Obj05_c() { HostingUnit<daObjWc_Obj05_c_row>::seat(); }
void seat_FloatOnWaterPlatformTidRectangle() { HostingUnit<FloatRectangle_row>::seat(); }
void seat_FloatOnWaterPlatformTidSquare() { HostingUnit<FloatSquare_row>::seat(); }
void seat_RotatingPlatformTid() { HostingUnit<RotatingPlatformTid_row>::seat(); }
void seat_daObjWc_Obj04_c() { HostingUnit<daObjWc_Obj04_c_row>::seat(); }
void seat_daObjWc_Obj03_c() { HostingUnit<daObjWc_Obj03_c_row>::seat(); }
void seat_daObjWc_Mizu_c() { HostingUnit<daObjWc_Mizu_c_row>::seat(); }
fBase_c* daObjWc_Obj02_c_Create() { return HostingUnit<daObjWc_Obj02_c_row>::create(); }
fBase_c* daObjWc_Obj05_c_Create() { return HostingUnit<daObjWc_Obj05_c_row>::create(); }
fBase_c* FloatOnWaterPlatformTidRectangle_Create() { return HostingUnit<FloatRectangle_row>::create(); }
fBase_c* FloatOnWaterPlatformTidSquare_Create() { return HostingUnit<FloatSquare_row>::create(); }
fBase_c* RotatingPlatformTid_Create() { return HostingUnit<RotatingPlatformTid_row>::create(); }
fBase_c* daObjWc_Obj04_c_Create() { return HostingUnit<daObjWc_Obj04_c_row>::create(); }
fBase_c* daObjWc_Obj03_c_Create() { return HostingUnit<daObjWc_Obj03_c_row>::create(); }
fBase_c* daObjWc_Mizu_c_Create() { return HostingUnit<daObjWc_Mizu_c_row>::create(); }
