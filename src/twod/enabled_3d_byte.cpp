// The stage's view of the 3D-enabled byte.
#include "src/stage/stage_services.h"
#include "src/twod/vram_banks.h"

u8 gx_3d_enabled() { return GX::Is3DEnabled(); }
