// What the host's particle tracker checks run of the level's particle manager:
// its Init and Update on the Stage's tracker, and the game's manager pointer
// they compare the Stage's tracker with.

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_manager.h"

void* game_particle_tracker_global() { return dPa_c::manager(); }
void dPa_level_c_Init(void* tracker) { dPa_c::level_c::Init(static_cast<dPa_c::level_c*>(tracker)); }
void dPa_level_c_Update(void* tracker) { dPa_c::level_c::Update(static_cast<dPa_c::level_c*>(tracker)); }
