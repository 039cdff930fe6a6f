// The level boot's dispatch on the Stage: slot 0 of its table once it is
// created, else the game's creation step (which runs slot 0 at once).
#include "src/stage/stage_services.h"
#include "hosting/seats/stage_build.h"

void stage_level_boot_dispatch(void* stage) { stage_level_boot_dispatch_checked(stage); }
