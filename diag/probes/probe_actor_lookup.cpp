// The probes' actor lookup by class id (a unit of its own: the scripted input
// beside it is linked by the host input, which needs no actor list).
#include "diag/actors/actor_audits.h"
#include "diag/probes/probe_input.h"

fBase_c* actor_list_find_class(u16 class_id) { return actor_list_find_class_count(class_id).actor; }
