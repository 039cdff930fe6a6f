// The actor classes this build hosts: the hosting rows of the classes'
// headers, in the order the build lists them (cmake/HostedUnits.cmake), given
// by the build's parts of that list. A class joins the table where its code,
// its SpawnInfo and its seat builder are hosted; until then the spawn gate
// refuses it ("not registered"). A row whose profile record or create function
// is not there yet is reported by the install and not seated.
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "platform/fatal.h"
#include "src/framework/hosted_unit_parts.h"

namespace {

// Each actor class id at most once.
constexpr std::size_t kMostClasses = kLastActorClassId - kFirstActorClassId + 1;

using Part = const ActorClassRow* (*)(ProfileRecordOfId*, ProfileRecordOfName*, std::size_t*);
constexpr Part kParts[kHostedUnitParts] = {&hosted_units_part_0, &hosted_units_part_1, &hosted_units_part_2,
                                           &hosted_units_part_3};

}  // namespace

// The profile records live in the game's data image, which is in place only
// once the cartridge's data is loaded: they are looked up at each call (a
// class whose id is its record's takes that id then). A course variant whose
// profile name is not known yet stays out: the registry names every class it
// holds.
const ActorClassRow* actor_class_rows() {
    static ActorClassRow g_joined[kMostClasses + 1];
    std::size_t at = 0;
    for (Part part : kParts) {
        std::size_t count = 0;
        const ActorClassRow* units = part(&game_actor_profile_record, &game_actor_profile_record_named, &count);
        for (std::size_t i = 0; i < count; ++i) {
            if (units[i].name[0] == '?') continue;
            if (at == kMostClasses) fatal("the hosted classes' rows give more than %zu classes", kMostClasses);
            g_joined[at++] = units[i];
        }
    }
    g_joined[at] = {0, "", nullptr, nullptr, nullptr};
    return g_joined;
}
