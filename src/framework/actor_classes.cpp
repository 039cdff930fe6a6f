// The actor classes this build hosts. A class joins the table where its code,
// its SpawnInfo and its seat builder are hosted; until then the spawn gate
// refuses it ("not registered"). A row whose profile record or create function
// is not there yet is reported by the install and not seated.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/course_cast_seats.h"
#include "hosted_units.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/common_factories.h"

namespace {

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
    static ActorClassRow g_joined[HostedUnits::count + kFactoryRowCount + 1];
    std::size_t at = 0;
    if constexpr (HostedUnits::count != 0) {
        const ActorClassRow* units = HostedUnits::rows(&game_actor_profile_record);
        for (std::size_t i = 0; i < HostedUnits::count; ++i) g_joined[at++] = units[i];
    }
    for (auto factory_rows : kFactoryRows)
        for (const ActorClassRow* r = factory_rows(&game_actor_profile_record); r->name[0]; ++r)
            // A course variant whose profile name is not known yet stays out:
            // the registry names every class it holds.
            if (r->name[0] != '?' && at < HostedUnits::count + kFactoryRowCount) g_joined[at++] = *r;
    g_joined[at] = {0, "", nullptr, nullptr, nullptr};
    return g_joined;
}
