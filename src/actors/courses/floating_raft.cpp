// The floating raft's set-up from a file set, which the rafts of three modules
// run: an idle member of its row while the class is not built (it refuses, so
// no raft stands). Its clean-up and behaviour are in floating_raft_steps.cpp.
#include "src/actors/courses/floating_raft.h"

#include "src/actors/courses/pirate_bay.h"

s32 daObjKi_Ita_c::InitFromFiles(const BgActorFiles*) {
    return unbuilt_member<FloatOnWaterPlatformHbr_row, "InitFromFiles">(0);
}
