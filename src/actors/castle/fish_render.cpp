// The render method the render entry reaches, in a unit of its own: the
// programs that stand in for the render entries' methods link the class
// without it.
#include "src/actors/castle/fish.h"
#include "hosting/seats/render_entries.h"

s32 Fish_Render(Fish* self) { return Fish::Render(self); }
