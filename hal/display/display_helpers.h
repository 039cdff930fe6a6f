// The system library's helpers with which the game drives its 2D hardware
// directly: VRAM banks for engine A's backgrounds, background 1's map and
// characters, palette and font copies, the halfword fill and 16-bit DMA copy,
// text and counters written into a background map, the affine parameter block
// of a rotating background and the two DISPSTAT interrupt-enable bits; beside
// them the host's getter of the display-capture statistics.
//
// Start and stop: nothing to start or stop. Registers: written as plain memory
// through the register layer (VRAMCNT 0x04000240-0x04000249, DISPCNT, BG1CNT,
// DISPSTAT, the DMA control words). State: the VRAM bank record and the game's
// words these helpers read live in the game's image (display_services.h).
#pragma once

#include <cstdarg>

#include "hosting/types.h"

namespace GX {
void AssignBgVramBanks(u32 mask);
u32 ReturnBanksToLcdc(u32 mask);
void CopyBgPalette(const void* source, u32 offset, u32 bytes);
// Set or clear DISPSTAT bit 3 (4 for HBlank); the previous bit (8 or 0, 0x10 or 0).
u32 SetVBlankIrq(bool on);
u32 SetHBlankIrq(bool on);
}  // namespace GX

namespace G2 {
u32 GetBG1ScrPtr();
u32 GetBG1CharPtr();
}  // namespace G2

void bg1_map_clear();
void bg1_font_copy(const void* source, u32 offset, u32 bytes);

namespace Memory {
// Fills (bytes - 1) / 2 + 1 halfwords (nothing when bytes <= 0) with the value;
// returns the 32-bit pattern.
u32 Fill16(u16 value, void* destination, s32 bytes);
}  // namespace Memory

// Text on a background map: each character is stored as character + the game's
// base tile word.
u16* map_put_char(u16* entry, char character);
void map_put_text(u16* entry, const char* text);
u16* map_put_textf(u16* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the value into the picture's places from the right: a digit d is a
// place of radix d + 1, any other character is shown as it is; once the value
// is 0 every place to the left is a space. Returns the entry.
u16* map_put_counter(u16* entry, const char* picture, u32 value);
u16* signed_to_flag16(u16* out, s32 value);

// The affine parameter block: PA|PB, PC|PD, then the X and Y reference points.
u32* bg_affine_block(u32* out, const s32* matrix, s32 centre_x, s32 centre_y, s32 x, s32 y);

// The display-capture statistics in the order performed, refused, hash, pre.
void display_capture_stats(u64* performed, u64* refused, u64* hash, u64* pre);
