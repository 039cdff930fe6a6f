// The level's uniform model scale (20.12), the game's word the scaled model
// draw reads: in the console image, so that a savestate carries it, starting
// at the unit scale.
#include "hosting/image_band.h"
#include "src/player/player_model_probes.h"

VX_IMAGE_BAND_OBJECT(s32, vx_level_model_scale, 16);
VX_IMAGE_BAND_START(level_model_scale_start) { vx_level_model_scale = 4096; }

s32 level_model_scale() { return vx_level_model_scale; }
void level_model_scale_set(s32 scale) { vx_level_model_scale = scale; }
