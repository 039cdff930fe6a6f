// The latch that sends both engines' sprites to the first list, and what the
// host's display reaches of the sprite lists through its services: the
// sub-screen bring-up's reset, and the frame's upload of the lists to the two
// OAMs (the game's once-a-frame flush, run by the frame's display tail), and
// the list the flush copies to each engine.
#include "hal/boot/boot_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"

void RenderOverlayFlag_Clear() { oam_single_list_flag() = 0; }

u8 render_overlay_flag_clear() {
    RenderOverlayFlag_Clear();
    return oam_single_list_flag();
}

void oam_hide_all() { OAM::HideAll(); }

void oam_upload_shadows() { OAM::Flush(); }

// The frame display registers' copy of the two sprite lists to the engines'
// OAMs, each applied frame: the game's flush.
void sprite_tables_update() { OAM::Flush(); }

// The list OAM::Flush copies to the engine: with the single-list latch set only
// engine A gets one (list 0); else POWCNT1 bit 15 sends list 0 to engine A.
const u8* game_oam_shadow(int engine) {
    if (engine != 0 && engine != 1) return nullptr;
    if (oam_single_list_flag()) return engine == 0 ? reinterpret_cast<const u8*>(oam_list(0).entries) : nullptr;
    const bool a_upper = (io_read(0x04000304, 2) & 0x8000) != 0;
    const int list = (engine == 0) == a_upper ? 0 : 1;
    return reinterpret_cast<const u8*>(oam_list(list).entries);
}
