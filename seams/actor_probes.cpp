// Stand-ins for render culling and the actor probes until they are built: no
// actor is culled (the base BeforeRender decides) and no probe prints.

#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK bool object_distance_gate(dActor_c* actor) { return cshim_dActor_c_BeforeRender(actor); }
WEAK bool actor_before_render(dActor_c* actor) { return object_distance_gate(actor); }
WEAK void actor_probe_report(const char*, Model*) {}
WEAK s32 tree_render_probe(daTree_c* tree) { return cshim_daTree_c_Render(tree); }
