// Stand-ins for the actor class registry and the fault quarantine until they are
// built: no class has a name ("?"), nothing is registered, and a decline, with
// no quarantine to freeze the actor and no guarded step to return to, says so
// and stops the process.

#include <cstdio>
#include <cstdlib>

#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK const char* actor_class_name(u32) { return "?"; }
WEAK void actor_registry_install() {}

WEAK void actor_quarantine_msg(void* actor, const char* reason) {
    std::fprintf(stderr, "[quarantine] actor %p declined (%s); this build has no actor quarantine, stopping\n", actor,
                 reason ? reason : "actor decline");
    std::fflush(stderr);
    std::abort();
}
WEAK void actor_quarantine(const char* reason) { actor_quarantine_msg(nullptr, reason); }
