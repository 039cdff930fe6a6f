// Stand-ins for the game's models until they are built: the shared-model table
// is not carried, so the host-pointer check has none of its slots to check.

#include "hosting/init/init_services.h"
#include "seams/weak.h"
WEAK HostPointerSlots shared_model_slots() { return {}; }
