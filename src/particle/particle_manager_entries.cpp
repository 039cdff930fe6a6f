// The particle manager's entries for the host's particle bring-up (the
// particle tracker): Init and Update on the Stage's manager. A unit of its
// own, so that a test of the tracker can stand in for these two.

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_manager.h"

void dPa_level_c_Init(void* tracker) {
    if (tracker) dPa_c::level_c::Init(static_cast<dPa_c::level_c*>(tracker));
}

void dPa_level_c_Update(void* tracker) {
    if (tracker) dPa_c::level_c::Update(static_cast<dPa_c::level_c*>(tracker));
}
