// The game's particle manager pointer, which the host's particle tracker
// checks compare the Stage's tracker with (the manager's Init and Update
// entries are in particle_manager_entries.cpp).

#include "hosting/seats/particle_tracker_services.h"
#include "src/particle/particle_manager.h"

void* game_particle_tracker_global() { return dPa_c::manager(); }
