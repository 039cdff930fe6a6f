// The Stage as the frame loop reads it. (A unit of its own, so that the frame
// loop's tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "hosting/seats/stage_seat.h"

void* game_stage() { return stage_current(); }
