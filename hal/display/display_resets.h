// hal/display: display-side pieces of the game's system layer: the VRAM bank
// resets and the OAM shadow check, and the texture upload log with its window
// resets and the texture cache flushes. Calls the register layer (qvo/io), the
// texture cache (render/gx), hal/memory, hosting and host/settings.
//
// The VRAM bank resets of the game's display reset, and the layout check of the
// game's OAM shadow.
#pragma once

#include "hal/memory/memory_helper_services.h"
#include "hosting/types.h"

// Clears the recorded bank set and writes 0 to the control byte of each bank in
// it (bit 0 bank A at 0x04000240 .. bit 6 G at 0x04000246, bit 7 H at
// 0x04000248, bit 8 I at 0x04000249; other bits name no bank). Returns the set
// as it was.
u16 vram_banks_release(u16* bank_set);

// The purpose-specific resets: release the purpose's recorded set and return
// it. The extended-palette ones first switch their display control bit off:
// main engine bit 30 (BG) and bit 31 (OBJ), sub engine bit 30 (BG).
u16 vram_reset_bg();
u16 vram_reset_obj();
u16 vram_reset_sub_bg();
u16 vram_reset_sub_obj();
u16 vram_reset_bg_ext_palette();
u16 vram_reset_obj_ext_palette();
u16 vram_reset_sub_bg_ext_palette();

// True when the game's two OAM shadow buffers lie 8 and 32 bytes after their
// base; otherwise prints "  [oam] SHADOW NOT CONTIGUOUS: ..." and returns false.
bool oam_shadow_layout_ok();
// The block's layout as the image holds it.
OamShadowLayout oam_shadow_layout();
// The same check on a given layout.
bool oam_shadow_layout_holds(const OamShadowLayout& layout);
