// The latch that sends both engines' sprites to the first list, and what the
// host's sub-screen bring-up reaches of the sprite lists through its services.
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"

void RenderOverlayFlag_Clear() { oam_single_list_flag() = 0; }

u8 render_overlay_flag_clear() {
    RenderOverlayFlag_Clear();
    return oam_single_list_flag();
}

void oam_hide_all() { OAM::HideAll(); }
