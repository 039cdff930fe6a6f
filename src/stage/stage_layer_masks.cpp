// The 2D side's layer masks as the Stage's boot sets them.
#include "render/twod/twod_services.h"
#include "src/stage/stage_boot_words.h"

u8 stage_layer_mask(int engine) { return game_display_layer_mask(engine); }
void stage_layer_mask_set(int engine, u8 mask) { game_display_layer_mask_set(engine, mask); }
