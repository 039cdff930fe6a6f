// The power flower's render method, which its render C entry reaches.
#include "hosting/seats/render_entries.h"
#include "src/actors/common/power_flower.h"

s32 PowerFlower_Render(PowerFlower* self) { return PowerFlower::Render(self); }
