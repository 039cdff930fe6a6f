// The level boot's entries of the 3D engine's power and enabled byte.
#include "src/stage/stage_services.h"
#include "src/twod/vram_banks.h"

void GX_Enable3D() { GX::Enable3D(); }
