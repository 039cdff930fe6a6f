// The latch that sends both engines' sprites to the first list, and what the
// host's display reaches of the sprite lists through its services: the
// sub-screen bring-up's reset, and the frame's upload of the lists to the two
// OAMs (the game's once-a-frame flush, run by the frame's display tail).
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"

void RenderOverlayFlag_Clear() { oam_single_list_flag() = 0; }

u8 render_overlay_flag_clear() {
    RenderOverlayFlag_Clear();
    return oam_single_list_flag();
}

void oam_hide_all() { OAM::HideAll(); }

void oam_upload_shadows() { OAM::Flush(); }
