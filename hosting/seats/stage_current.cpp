// The current Stage as the rest of the host reads it.
#include "hosting/seats/stage_seat.h"

void* stage_current() { return stage_current_slot(); }
