// The render C entries: each runs its class's render method on the object and
// answers what the method answers; the coin's draws the coin's model at the
// global camera position and answers 1.

#include "hosting/seats/render_entries.h"

s32 cshim_Coin_Render(Coin* self) { return Coin_Render(self), 1; }
