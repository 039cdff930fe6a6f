// The actor classes this build hosts: the hosting rows of the classes'
// headers, in the order the build lists them (cmake/HostedUnits.cmake). A
// class joins the table where its code, its SpawnInfo and its seat builder are
// hosted; until then the spawn gate refuses it ("not registered"). A row whose
// profile record or create function is not there yet is reported by the
// install and not seated.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosted_units.h"
#include "hosting/units/hosting_unit.h"

// The profile records live in the game's data image, which is in place only
// once the cartridge's data is loaded: they are looked up at each call. A
// course variant whose profile name is not known yet stays out: the registry
// names every class it holds.
const ActorClassRow* actor_class_rows() {
    static ActorClassRow g_joined[HostedUnits::count + 1];
    std::size_t at = 0;
    if constexpr (HostedUnits::count != 0) {
        const ActorClassRow* units = HostedUnits::rows(&game_actor_profile_record);
        for (std::size_t i = 0; i < HostedUnits::count; ++i)
            if (units[i].name[0] != '?') g_joined[at++] = units[i];
    }
    g_joined[at] = {0, "", nullptr, nullptr, nullptr};
    return g_joined;
}
