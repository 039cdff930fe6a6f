// The last step of the actor overlays' mount, after the last overlay: the water
// city module's once block (its check and relink, then its static initialisers'
// file references), which its eight classes' set-ups otherwise run first.
#include "hosting/states/state_services.h"
#include "src/actors/courses/water_city.h"

void actor_overlays_final_seats() { ModuleDataUnit<Ov029Data>::set_up(); }
