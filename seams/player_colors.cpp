// Stand-ins for the player colours until they are built: no style is active and
// nothing is recoloured.

#include "render/gx/gx_services.h"
#include "seams/weak.h"

WEAK u64 player_color_style_for(u32, const char** name) {
    if (name) *name = nullptr;
    return 0;
}
WEAK void player_color_active(int* slot, int* character) {
    if (slot) *slot = -1;
    if (character) *character = 0;
}
WEAK void player_color_recolour_bound(u32*, int, int, const char*) {}
