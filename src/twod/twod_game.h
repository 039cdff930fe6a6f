// src/twod: the game-side helpers of the console's 2D display: display modes,
// VRAM banks and their roles, background character and screen addresses, the
// BG, OBJ and texture loaders by DMA or by the CPU, the DMA helpers, the blend
// registers (g2_blend.h) and the sprite attribute lists with their flush to
// both engines. The 2D engines that show the result are render/twod's. Calls
// the register layer, the fixed-point maths and, through twod_game_services.h,
// the register layer's DMA request and the OAM copy routines.
//
// Start and stop: nothing to start; GX::DisableAllBanks begins every scene's
// VRAM set-up. State: the VRAM roles, the display-on flag with the remembered
// display mode, the BG copy channel, the texture VRAM window and the two OAM
// lists live in an image band (a savestate carries them). Registers: DISPCNT
// and DB_DISPCNT, BGxCNT of both engines, VRAMCNT_A..I, the DMA channels'
// control and fill words, POWCNT1, all through the register layer. Game thread.
#pragma once

#include "hosting/p32.h"
#include "hal/display/display_services.h"
#include "hosting/types.h"

// ---- VRAM banks ----

inline constexpr u16 kBankA = 0x1, kBankB = 0x2, kBankC = 0x4, kBankD = 0x8, kBankE = 0x10, kBankF = 0x20,
                     kBankG = 0x40, kBankH = 0x80, kBankI = 0x100;

enum VramRole : int {
    kRoleLcdc, kRoleBg, kRoleObj, kRoleArm7, kRoleTexImage, kRoleTexPltt, kRoleClearImage, kRoleBgExtPltt,
    kRoleObjExtPltt, kRoleSubBg, kRoleSubObj, kRoleSubBgExtPltt, kRoleSubObjExtPltt, kRoleCount
};

struct VramRoles {
    u16 mask[kRoleCount];
};

// The texture-image memory of the current mapping in up to two pieces, and the
// texture-palette slot base.
struct TexVramWindow {
    u32 first;
    u32 size;
    u32 second;  // 0 = none
    u32 palette;
};

struct TwodGameState {
    VramRoles roles;
    u16 displayOn;
    u16 dispMode;
    s32 bgCopyChannel;  // -1 = copy with the CPU
    TexVramWindow tex;
};
TwodGameState& twod_game_state();

namespace GX {
void SetGraphicsMode(u32 disp_mode, u32 bg_mode, u32 bg0_is_3d);
void DisplayOn();
void DisableAllBanks();
void SetupLevelBanks();
// Assigns the banks to a role (their VRAMCNT set for it) and adds them to its mask.
void SetBanks(VramRole role, u16 mask);
u16 ReleaseSubObjBanks();
u16 ReleaseSubBgBanks();
u16 ReleaseObjBanks();
u16 ReleaseBgBanks();
u16 ReleaseTexPlttBanks();
u16 ReleaseTexImageBanks();
void SetBanksToLcdc(u16 mask);
u16 DisableLcdcBanks();
u16 DisableObjBanks();
u16 DisableTexImageBanks();
u16 DisableClearImageBanks();
u16 DisableSubObjBanks();
u16 GetTexImageBanks();
u16 GetTexPlttBanks();
// The texture window of the banks now holding texture images and palettes.
void UpdateTexVramWindow();

// Characters at the main engine's BG character base (the display control's
// character block) plus the offset.
void LoadBGChar(const void* src, u32 offset, u32 bytes);
void LoadBG3Char(const void* src, u32 offset, u32 bytes);
void LoadBG2Char(const void* src, u32 offset, u32 bytes);
void LoadBG3Screen(const void* src, u32 offset, u32 bytes);
void LoadBG2Screen(const void* src, u32 offset, u32 bytes);
void LoadBG1Screen(const void* src, u32 offset, u32 bytes);
void LoadTex(const void* src, u32 offset, u32 bytes);
void LoadTexPalette(const void* src, u32 offset, u32 bytes);
}  // namespace GX

namespace GXS {
void SetGraphicsMode(u32 bg_mode);
void LoadBG3Char(const void* src, u32 offset, u32 bytes);
void LoadBG2Char(const void* src, u32 offset, u32 bytes);
void LoadBG3Screen(const void* src, u32 offset, u32 bytes);
void LoadBG2Screen(const void* src, u32 offset, u32 bytes);
void LoadBG1Screen(const void* src, u32 offset, u32 bytes);
void LoadBG0Screen(const void* src, u32 offset, u32 bytes);
void LoadOBJ(const void* src, u32 offset, u32 bytes);
}  // namespace GXS
void Bg0_CopyScreen(const void* src, u32 offset, u32 bytes);

// Background addresses from the control registers; null where the mode has no
// such base (bitmap and large-bitmap modes).
namespace G2 {
u32 GetBG0CharPtr();
u32 GetBG2CharPtr();
u32 GetBG2ScrPtr();
u32 GetBG3CharPtr();
u32 GetBG3ScrPtr();
}  // namespace G2
// An affine background's matrix (20.12: a, b, c, d), rotation centre and
// scroll offset (pixels).
struct BgAffineRecord {
    fx32 matrix[4];
    s32 centreX, centreY;
    s32 offsetX, offsetY;
};
// Writes an affine background's registers (PA, PB, PC, PD, then the 20.8
// reference point X and Y) at `registers`.
void g2_set_bg_affine(u32 registers, const BgAffineRecord& record);

namespace G2S {
// The sub engine's BG3 from the record (registers from 0x04001030); 1.
u32 SetBG3Affine(const BgAffineRecord* record);
u32 GetBG0CharPtr();
u32 GetBG1CharPtr();
u32 GetBG2CharPtr();
u32 GetBG1ScrPtr();
u32 GetBG0ScrPtr();
u32 GetBG2ScrPtr();
u32 GetBG3CharPtr();
u32 GetBG3ScrPtr();
}  // namespace G2S

namespace GX {
// The level's 2D screens: engine A's text and message layers (or the
// alternative loader), engine B's extended screens (multiplayer, the pause
// screen's bit 7, event data) or its plain picture.
void SetupLevelScreens(bool alt, s32 level);
}  // namespace GX

// ---- DMA (Copy16 is declared in hal/display/display_services.h) ----

namespace Dma {
void Copy32(u32 channel, const void* src, void* dst, u32 bytes);
void Fill32(u32 channel, void* dst, u32 value, u32 bytes);
using Callback = u32(void* user);
u32 Copy32Async(u32 channel, const void* src, void* dst, u32 bytes, Callback* callback, void* user);
u32 Fill32Async(u32 channel, void* dst, u32 value, u32 bytes, Callback* callback, void* user);
}  // namespace Dma

// Stores 0 into the display-state byte beside the clipper.
void ClearDisplayStateByte();

// ---- Sprites ----

struct OamList {
    u16 entries[128][4];  // attributes 0-2 and the affine parameter halfword
    u32 count;            // used entries
    u32 affineCount;      // used affine parameter words
};
OamList& oam_list(int list);
u8& oam_single_list_flag();
// Clears the single-list latch: each engine's sprites go to their own list.
void RenderOverlayFlag_Clear();

namespace OAM {
u32 GetObjWidth(u32 shape, u32 size);
u32 GetObjHeight(u32 shape, u32 size);
// Adds the definition's entries to list 0 (upper screen) or 1 at x, y; palette
// and priority -1 keep the entry's, an OBJ mode above 0 replaces it.
void DrawSprite(s32 list, const void* def, s32 x, s32 y, s32 palette, s32 priority, s32 scale_x, s32 scale_y, s32 angle,
                s32 obj_mode);
// The set whose four values (each >> 4) equal the matrix's, else a new set
// when fewer than 32 are in use, else -1.
s32 FindAffineSet(u16 (*area)[4], u32* count, const s16 matrix[4]);
void Flush();
// Both lists emptied, every entry hidden at y 192 (attributes 0xC0, 0, 0);
// while the single-list latch is set only the first list, which both
// engines then draw from.
void HideAll();
// The definition at x, y on list 1 (list 0 while redirected), unscaled and
// unrotated; the second with palette and priority overrides (-1 keeps the
// template's).
void DrawSpriteAt(const void* def, s32 x, s32 y);
void DrawSpriteAtWithPalette(const void* def, s32 x, s32 y, s32 palette, s32 priority);
// One sprite entry from a template on list 1 (engine non-zero, not redirected)
// or list 0 at x, y, with an optional affine set (a 2 x 2 matrix of 4.12
// values; a template that is not affine mode 1 is then drawn double-size).
// Nothing is written for a full list or an entry wholly outside x 0..256,
// y 0..192. Gives the list's count, or -1 when no affine set is free.
s32 AddObj(s32 engine, const void* def, s32 x, s32 y, s32 palette, s32 priority, const s16* affine);
// One entry with one scale for both axes (4096 = 1.0) and a 16-bit rotation
// about the object's centre; the entry written, or null (full, culled, or no
// affine set free).
u16* AddObjRotScale(s32 engine, const void* def, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle);
}  // namespace OAM

// ---- Palettes, extended palettes, sprite memory and scrolls ----

namespace GX {
// Colours into the main engine's OBJ palette (0x05000200 + offset); the IfAny
// form does nothing for a null source.
void LoadOBJPltt(const void* source, u32 offset, u32 bytes);
void LoadOBJPlttIfAny(const void* source, u32 offset, u32 bytes);
// Empties a role's mask, maps its banks to the LCDC and gives them back.
u16 ReleaseBanks(u16& role_mask);
}  // namespace GX
namespace GXS {
// Colours into the sub engine's BG (0x05000400) and OBJ (0x05000600) palettes.
void LoadBGPltt(const void* source, u32 offset, u32 bytes);
void LoadOBJPltt(const void* source, u32 offset, u32 bytes);
void LoadOBJPlttIfAny(const void* source, u32 offset, u32 bytes);
// The BG extended palette (bank H): taken to the LCDC for writing (the role's
// former mask remembered), written through the LCDC window 0x06898000, given
// back. SetBankForBGExtPltt: 0 or bank H (bit 30 of the sub DISPCNT with it).
u16 ResetBankForBGExtPltt();
void BeginLoadBGExtPltt();
void LoadBGExtPltt(const void* source, u32 offset, u32 bytes);
void EndLoadBGExtPltt();
void SetBankForBGExtPltt(u16 mask);
}  // namespace GXS
// Bytes into the main (0x07000000) or sub (0x07000400) engine's sprite memory.
void Oam_CopyToMainEngine(const void* source, u32 offset, u32 bytes);
void Oam_CopyToSubEngine(const void* source, u32 offset, u32 bytes);

// The cached background scrolls: x of main BG0-3 and sub BG0-3, then their y
// 16 bytes further; the vertical-blank update writes them to the registers.
struct BgScrollVars {
    s16 x[8];
    s16 y[8];
};
static_assert(sizeof(BgScrollVars) == 32);
BgScrollVars& bg_scroll_vars();
namespace G2 {
void SetBG0Offset(s32 x, s32 y);
void SetBG2Offset(s32 x, s32 y);
}  // namespace G2
namespace G2S {
void SetBG0Offset(s32 x, s32 y);
void SetBG2Offset(s32 x, s32 y);
}  // namespace G2S

// ---- The game's display bytes (in the image) ----

// The display-state byte beside the clipper; ClearDisplayStateByte clears it.
u8& game_display_state_byte();
// The 2D state byte; the level's plain lower screen sets it to 23.
u8& level_2d_state_byte();
// The flag that, set, keeps a versus level's screens from their two extra maps.
u8& level_screens_alt_second_flag_byte();

// ---- The bouncing-sprite 2D scene ----

struct Fader;
struct FaderHolder {
    P32<Fader> fader;
};
struct BounceScene {
    P32<FaderHolder> holder;
    u32 phase;     // the first entry's sine phase while it bounces
    u8 countdown;  // frames still to wait before the bounce
    u8 visible;
    u8 running;    // the phase moves on
    u8 pad;
};
namespace BounceSpriteScene {
// The fader held, the sprite waiting or bouncing on both lists, the corner
// sprite and the flush; 1.
u32 Render(BounceScene* scene);
}  // namespace BounceSpriteScene
