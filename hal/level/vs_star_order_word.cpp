// The game's word that picks the versus star order, in the console image so
// that a savestate carries it.
#include "hal/level/level_services.h"
#include "hosting/image_band.h"

VX_IMAGE_BAND_OBJECT(u32, vx_vs_star_order_word, 16);

u32& vs_star_order_word() { return vx_vs_star_order_word; }
