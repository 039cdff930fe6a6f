// Stand-ins for the crash reports until they are built: the quarantine's fault
// report writes nothing (its "[quarantine]" line and quarantine.log still say
// what happened).

#include "hosting/actors/actor_services.h"
#include "seams/weak.h"

WEAK void crash_dump_request(void*, void*, u32, const char*) {}
