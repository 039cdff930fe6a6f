// The raft's C entries: each runs its method.
#include "src/actors/courses/floating_raft.h"

s32 cshim_daObjKi_Ita_c_CleanupResources(daObjKi_Ita_c* self) { return daObjKi_Ita_c::CleanupResources(self); }
s32 cshim_daObjKi_Ita_c_Behavior(daObjKi_Ita_c* self) { return daObjKi_Ita_c::Behavior(self); }
