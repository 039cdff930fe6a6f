// The visible layers of both screens as the boot and download-play scenes set
// them: each engine's layer byte and the layer bits of its display control.
// Game thread.
#pragma once

#include "hosting/types.h"

// Shows layers `main` on the main engine and `sub` on the sub engine (bit k:
// BG k, bit 4 the sprites), hiding the others.
void scene_layers_show(u8 main, u8 sub);
