// The 3D renderer's start-up options.
#pragma once

#include "render/smoothmotion/smoothmotion.h"

// Indexes the HD texture folder when enabled.
void hdtex_init(int enabled, const char* folder);
struct TextureReplacement;
// Adds one texture replacement of a resource pack to the HD texture index.
void hdtex_register_replacement(const TextureReplacement& replacement);
// Curved-surface smoothing level 0..3.
void smooth_set_mode(int level);
// Post-raster edge smoothing (the texture filter is set with the texture cache).
void raster_set_edge_smoothing(int mode);
// Reads the renderer's own switches.
void renderer_read_env();
