// The Stage as start-up builds it, and the Stage's own collision mesh. (A unit
// of its own, so that the start-up's tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/stage/stage.h"

void* stage_build() { return stage_seat_build(); }
void* stage_collision_mesh(void* stage) { return stage ? &static_cast<Stage*>(stage)->mCollision : nullptr; }
