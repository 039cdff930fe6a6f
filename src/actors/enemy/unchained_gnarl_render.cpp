// The render method the render entry reaches, in a unit of its own: the
// programs that stand in for the render entries' methods link the class
// without it.
#include "src/actors/enemy/unchained_gnarl.h"
#include "hosting/seats/render_entries.h"

s32 UnchainedGnarl_Render(UnchainedGnarl* self) { return UnchainedGnarl::Render(self); }
