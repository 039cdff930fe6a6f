// The visible-layer bytes the scene layer keeps, one per 2D engine (bit n:
// background n, bit 4: sprites), which the vertical-blank update writes into
// bits 8-12 of each engine's display control. In the console image, so a
// savestate carries them. Game thread only.
#pragma once

#include "hosting/types.h"

struct LayerVisibility {
    u8 engine[2];  // 0 the main engine, 1 the sub engine
    u8 pad[2];
};
LayerVisibility& layer_visibility();
// The engine's byte index: 0 for the main engine, 1 for any other.
inline int layer_visibility_engine(int engine) { return engine == 0 ? 0 : 1; }
