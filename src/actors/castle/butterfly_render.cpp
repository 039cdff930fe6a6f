// The render method the render entry reaches, in a unit of its own: the
// programs that stand in for the render entries' methods link the class
// without it.
#include "src/actors/castle/butterfly.h"
#include "hosting/seats/render_entries.h"

s32 Butterfly_Render(Butterfly* self) { return Butterfly::Render(self); }
