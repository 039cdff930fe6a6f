// The floating raft's clean-up and behaviour, which the rafts of three modules
// seat: idle members of its row while the class is not built.
#include "src/actors/courses/floating_raft.h"

#include "src/actors/courses/pirate_bay.h"

s32 daObjKi_Ita_c::CleanupResources() {
    return unbuilt_member<FloatOnWaterPlatformHbr_row, "CleanupResources">(1);
}
s32 daObjKi_Ita_c::Behavior() { return unbuilt_member<FloatOnWaterPlatformHbr_row, "Behavior">(1); }
