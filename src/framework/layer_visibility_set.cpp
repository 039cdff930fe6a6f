// The write of an engine's visible-layer byte.
#include "src/framework/layer_visibility.h"
#include "render/twod/twod_services.h"

void game_display_layer_mask_set(int engine, u8 mask) { layer_visibility().engine[layer_visibility_engine(engine)] = mask; }
