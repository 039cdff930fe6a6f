// The render method the render C entry reaches (a unit of its own, so that a
// program with its own recording render method links without it).
#include "hosting/seats/render_entries.h"
#include "src/actors/common/power_star.h"

s32 PowerStar_Render(PowerStar* self) { return PowerStar::Render(self); }
