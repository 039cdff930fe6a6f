// The walking bomb's render method, which its render C entry reaches.
#include "hosting/seats/render_entries.h"
#include "src/actors/common/walking_bomb.h"

s32 daBmb_c_Render(daBmb_c* self) { return daBmb_c::Render(self); }
