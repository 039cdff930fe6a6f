// The actor classes this build hosts. A class joins the table where its code,
// its SpawnInfo and its seat builder are hosted; until then the spawn gate
// refuses it ("not registered"). A row whose profile record or create function
// is not there yet is reported by the install and not seated.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/course_cast_seats.h"
#include "hosted_units.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/courses/cloud.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/actors/courses/water_city.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/common_factories.h"

namespace {
// The classes whose rows are still written beside their units' code (the
// water city's and the later courses' objects): their registry lines.
ActorClassRow g_rows[] = {
    // The water city's objects (the ov029 unit).
    {kProfileArrowLift, "ARROW_LIFT", nullptr, &daObjWc_Obj02_c_Create, &seat_daObjWc_Obj02_c},
    {kProfileCageLift, "CAGE_LIFT", nullptr, &daObjWc_Obj05_c_Create, &seat_daObjWc_Obj05_c},
    {kProfileFloatRectangle, "FLOAT_ON_WATER_PLATFORM_TID_RECTANGLE", nullptr,
     &FloatOnWaterPlatformTidRectangle_Create, &seat_FloatOnWaterPlatformTidRectangle},
    {kProfileFloatSquare, "FLOAT_ON_WATER_PLATFORM_TID_SQUARE", nullptr, &FloatOnWaterPlatformTidSquare_Create,
     &seat_FloatOnWaterPlatformTidSquare},
    {kProfileRotatingPlatformTid, "ROTATING_PLATFORM_TID", nullptr, &RotatingPlatformTid_Create,
     &seat_RotatingPlatformTid},
    {kProfileSwitchPlank, "SWITCH_ACTIVATED_PLANK", nullptr, &daObjWc_Obj04_c_Create, &seat_daObjWc_Obj04_c},
    {kProfileWaterDiamond, "WATER_DIAMOND", nullptr, &daObjWc_Obj03_c_Create, &seat_daObjWc_Obj03_c},
    {kProfileTidWater, "TID_WATER", nullptr, &daObjWc_Mizu_c_Create, &seat_daObjWc_Mizu_c},
    // The later courses' objects: the cloud and the orange-ball billboard.
    {kProfileCloud, "CLOUD", nullptr, &daObjKumo_c::Create, &seat_daObjKumo_c},
    {kProfileOrangeBallBillboard, "ORANGE_BALL_BILLBOARD", nullptr, &daObjKb1Billboard_c_Create,
     &seat_daObjKb1Billboard_c},
    {0, "", nullptr, nullptr, nullptr},
};

constexpr std::size_t kHandRows = sizeof g_rows / sizeof g_rows[0] - 1;

// The factories of the common and course objects whose classes stand on a
// hub table until their classes are built (src/framework/common_factories.h):
// their rows follow the hosted units' (28 ids at most; the seesaws are a
// hosted unit of their own).
constexpr const ActorClassRow* (*kFactoryRows[])(SpawnInfo* (*)(u16)) = {&common_factory_rows, &cap_walker_rows,
                                                                         &shockwave_rows};
constexpr std::size_t kFactoryRowCount = 28;
}  // namespace

// The profile records live in the game's data image, which is in place only
// once the cartridge's data is loaded: they are looked up at each call.
const ActorClassRow* actor_class_rows() {
    for (ActorClassRow& row : g_rows)
        if (row.name[0]) row.spawn_info = game_actor_profile_record(row.id);
    static ActorClassRow g_joined[kHandRows + HostedUnits::count + kFactoryRowCount + 1];
    std::size_t at = 0;
    for (std::size_t i = 0; i < kHandRows; ++i) g_joined[at++] = g_rows[i];
    if constexpr (HostedUnits::count != 0) {
        const ActorClassRow* units = HostedUnits::rows(&game_actor_profile_record);
        for (std::size_t i = 0; i < HostedUnits::count; ++i) g_joined[at++] = units[i];
    }
    for (auto factory_rows : kFactoryRows)
        for (const ActorClassRow* r = factory_rows(&game_actor_profile_record); r->name[0]; ++r)
            // A course variant whose profile name is not known yet stays out:
            // the registry names every class it holds.
            if (r->name[0] != '?' && at < kHandRows + HostedUnits::count + kFactoryRowCount) g_joined[at++] = *r;
    g_joined[at] = {0, "", nullptr, nullptr, nullptr};
    return g_joined;
}
