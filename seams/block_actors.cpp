// Stand-ins for what the flames and the exclamation switch use of services
// not built yet: no flame emitter is kept at a point (the flames show no
// particles) and no looping tick sound is played or dropped for a running
// switch. The particle manager's kept emitters and the interface sound
// handles will provide the bodies.

#include "seams/weak.h"
#include "src/actors/common/block_services.h"

WEAK void flame_keep_emitter(bool, const Vec3*) {}
