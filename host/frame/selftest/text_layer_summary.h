// A short account of a text layer's screen map for the probes' lines: how many
// of its entries differ from its first entry (the fill) and a hash of the whole
// map, read where the background control registers put it. Main thread.
#pragma once

#include "hosting/types.h"

struct TextLayerSummary {
    u32 entries = 0;  // map entries (0 when the layer has no memory)
    u32 marked = 0;   // entries unlike the first
    u32 hash = 0;     // FNV-1a over the map's bytes
};
TextLayerSummary text_layer_summary(int layer);
