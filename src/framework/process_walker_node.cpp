// The node the process-list walker is stepping, for the crash reports and the
// quarantine (null between walks). A unit of its own, so that the quarantine's
// tests can stand in for it.
#include "hosting/actors/actor_services.h"
#include "src/framework/process_list.h"

void* process_walker_current_node() { return ProcessList::CurrentNode(); }
