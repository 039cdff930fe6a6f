// The visible-layer bytes in their image band, and the read the 2D side uses
// and the write of an engine's byte.
#include "src/framework/layer_visibility.h"

#include "hosting/image_band.h"
#include "render/twod/twod_services.h"

VX_IMAGE_BAND_OBJECT(LayerVisibility, vornax_band_layer_visibility, 16);

LayerVisibility& layer_visibility() { return vornax_band_layer_visibility; }

u8 game_display_layer_mask(int engine) { return layer_visibility().engine[layer_visibility_engine(engine)]; }

void game_display_layer_mask_set(int engine, u8 mask) { layer_visibility().engine[layer_visibility_engine(engine)] = mask; }
