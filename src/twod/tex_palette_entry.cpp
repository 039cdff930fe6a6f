// GX::LoadTexPalette as the models' C entry reaches it.
#include "hosting/models/model_services.h"
#include "src/twod/twod_game.h"

void gx_load_tex_palette(const void* data, u32 offset, u32 size) { GX::LoadTexPalette(data, offset, size); }
