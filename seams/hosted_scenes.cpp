// Stand-in for the hosted scene table until it is built: no scene class is
// registered.

#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK void hosted_scenes_register() {}
