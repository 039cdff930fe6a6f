// Where the Stage keeps its particle tracker: the level's particle manager is
// the Stage's first own member, right after its scene base.
// (A unit of its own, so that a program with a tracker double of its own does
// not take this one in.)

#include "hosting/seats/particle_tracker_services.h"
#include "src/framework/scene.h"

static_assert(sizeof(dScene_c) == 0x50, "the tracker lies at Stage+0x50");

void* stage_particle_tracker(void* stage) { return stage ? static_cast<u8*>(stage) + sizeof(dScene_c) : nullptr; }
