// The scenes' display set-up: VRAM banks handed to the roles a scene needs
// (textures, texture palettes, main sprites, sub backgrounds and sprites, the
// sub engine's extended sprite palette) with the LCDC set kept beside them,
// bank sizes, the 3D engines' power, the texture-memory allocators' reset, the
// fog switch and text written straight into the main BG0 map.
//
// Start: every bank in no role until a scene assigns them (after
// GX::DisableAllBanks). Stop: never. State: the role masks are twod's bank
// records (twod_game_state), the 3D-enabled byte and the remembered
// extended-palette mask are statics here. Registers: VRAMCNT_A..I, DISPCNT of
// the sub engine (bit 31), DISP3DCNT, FOG_OFFSET and POWCNT1, all through the
// register layer. Game thread.
#pragma once

#include "hosting/types.h"

namespace GX {
// Each setter gives the role exactly the banks of the mask: banks it gives up
// join the LCDC set, banks it takes leave it; the control bytes of the new
// banks are written for the masks the hardware allows (another mask updates the
// records only), then every bank of the LCDC set is mapped to the LCDC.
void SetBankForTex(u16 mask);  // A-D; also texture mapping in DISP3DCNT
void SetBankForTexPltt(u16 mask);
void SetBankForOBJ(u16 mask);
void SetBankForSubBG(u16 mask);
void SetBankForSubOBJ(u16 mask);
void SetBankForSubOBJExtPltt(u16 mask);  // 0 or I; bit 31 of the sub DISPCNT
// The extended sprite palette taken to the LCDC for writing (the mask kept),
// written through bank I's CPU view, and given back.
u16 BeginLoadSubOBJExtPltt();
void LoadSubOBJExtPltt(const void* source, u32 offset, u32 bytes);
void EndLoadSubOBJExtPltt();
// The bytes of the banks in the mask; of the texture and texture-palette roles.
u32 GetBankSize(u16 mask);
u32 GetSizeOfTex();
u32 GetSizeOfTexPltt();
// Powers the 3D engines (a pending swap first) and sets the 3D-enabled byte.
void Enable3D();
// Swaps a pending frame first, then takes both 3D engines' power away and
// clears the 3D-enabled byte.
void Power3DOff();
u8 Is3DEnabled();
}  // namespace GX

namespace G3X {
void SetFog(bool enable, u32 mode, u32 slope, u32 offset);
}  // namespace G3X

namespace G2 {
// The main engine's BG0 map address.
u32 GetBG0ScrPtr();
}  // namespace G2

// The texture-memory allocators reset from the current texture and palette
// roles.
void InitTexVramAllocators();

// Text into the main BG0 map at (row, column): each byte one entry, tile =
// character (sign-extended), palette 0.
void Bg0_WriteString(const char* text, u32 row, u32 column);
// Row n of the debug level-select list: the two digits (a blank 0xFF for a
// zero tens digit), a blank, the row's name, then blanks until 29 - column
// name characters are written. A row past the table, or a name the game's
// data does not give, writes the number and blanks only.
void Bg0_WriteLevelRow(u32 n, u32 row, u32 column);

// The name of row n of the debug level-select table, or null (the game's data).
const char* level_select_row_name(u32 n);

// The game's three graphics pointer words, which the boot's graphics clear
// empties (graphics_pointers_clear, hal/boot/boot_services.h).
u32* game_graphics_pointers();

namespace Sound {
// Clears the byte where the player code records its character-specific music.
void ClearPlayerMusicByte();
u8& player_music_byte();
}  // namespace Sound
