// The screens' set-up of a minigame (slots 31, 32, 33) and the canvas brush
// (slot 34).
#include "src/minigames/framework/mg_screens.h"

#include <cstdint>
#include <cstdio>

#include "hal/display/display_helpers.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/framework/layer_visibility.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_base_services.h"
#include "src/minigames/framework/mg_canvas.h"
#include "src/minigames/framework/mg_sprite_sets.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

namespace {

// The two display control words lie 0x1000 apart: the main engine's at 0x04000000 and the sub
// engine's at 0x04001000.
constexpr u32 kDispcnt = 0x04000000, kDbDispcnt = 0x04001000, kPowcnt1 = 0x04000304;
constexpr u32 kBg1Cnt = 0x0400000A, kSubBg1Cnt = 0x0400100A;
constexpr u32 kObjChars = 0x06400000, kSubObjChars = 0x06600000, kSpriteTilesAt = 0x4000;
// A sixteen-colour palette takes 32 bytes, so offset 256 is palette 8 and 256 bytes fill palettes
// 8 to 15. Palettes 0 to 7 stay as they are.
constexpr u32 kPaletteBytes = 256, kPaletteAt = 256;
// Layer masks with one bit per layer: bit 4 is the sprites and bit 1 is background 1.
constexpr u8 kSpritesOnly = 0x10, kBg1 = 0x02;
constexpr s32 kLanguages = 5;

u32 reg(u32 address) { return static_cast<u32>(io_read(address, 4)); }
void reg_set(u32 address, u32 value) { io_write(address, value, 4); }
void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }
void unpack(u32 file, u32 address) {
    // A zero file or address skips the load. mg_screen_file gives 0 when the data is not bound, so
    // the set-up carries on without those graphics.
    if (file && address) LoadFileAndUncompress(file, at(address), console_room(at(address)));
}

// The framework's sprite tiles of the language into both engines' sprite
// memory, the sprite palettes 8..15 of both engines from file 195.
void load_sprite_graphics() {
    unpack(mg_screen_file(kMgSpriteTilesFile), kObjChars + kSpriteTilesAt);
    unpack(mg_screen_file(kMgSpriteTilesFile), kSubObjChars + kSpriteTilesAt);
    LoadedFile palette;
    if (!load_file_if_present(kMgSpritePaletteFile, palette, true)) return;
    // The size is checked before the copies because each of them reads a full 256 bytes from the
    // file.
    if (palette.size < kPaletteBytes) {
        std::fprintf(stderr, "[2d] file %u holds %u bytes, under the %u of the sprite palettes; not loaded\n",
                     kMgSpritePaletteFile, palette.size, kPaletteBytes);
        return;
    }
    GX::LoadOBJPltt(palette.data, kPaletteAt, kPaletteBytes);
    GXS::LoadOBJPltt(palette.data, kPaletteAt, kPaletteBytes);
}

}  // namespace

s32 MgGetSubScreenOffset() { return mg_current_pair().gapRows; }
void MgSetSubScreenOffset(s32 rows) { mg_current_pair().gapRows = rows; }

namespace BgScroll {
void Set8(s32 x, s32 y) {
    // Indices 0 to 3 are the main engine's backgrounds and 4 to 7 the sub engine's, so 7 is the
    // sub engine's background 3.
    bg_scroll_vars().x[7] = static_cast<s16>(x);
    bg_scroll_vars().y[7] = static_cast<s16>(y);
}
}  // namespace BgScroll

u32 mg_screen_file(MgScreenFile which) {
    const u32* files = data_binding<const u32>("mg.screen_files");
    const s32 language = MgGetLanguageIndex();
    // The table holds five language entries for each kind of file. The panel tiles (1) in language
    // 3 are entry 1 * 5 + 3 = 8.
    return files && language < kLanguages ? files[which * kLanguages + language] : 0;
}

void dScMgBase_c::SetupScreens() {
    MgSetSubScreenOffset(0);
    canvasTop = 0;
    // With layer -1 WriteBgTiles returns at once, so nothing is drawn until a game picks a canvas
    // layer.
    canvasLayer = -1;
    // Bit 16 puts the sub engine into its normal graphics display mode.
    reg_set(kDbDispcnt, reg(kDbDispcnt) | 1u << 16);
    GX::SetGraphicsMode(1, 0, 0);
    GXS::SetGraphicsMode(0);
    // Clearing bits 4, 20 and 21 puts the sub engine's sprite tiles in the 2D mapping, where a
    // sprite's tile rows lie 32 tiles apart.
    reg_set(kDbDispcnt, reg(kDbDispcnt) & ~(1u << 4 | 1u << 20 | 1u << 21));
    // Bit 15 sends the main engine to the upper screen and the sub engine to the lower one.
    io_write(kPowcnt1, static_cast<u32>(io_read(kPowcnt1, 2)) | 1u << 15, 2);
    GX::DisableAllBanks();
    bg_scroll_vars() = BgScrollVars{};
    // Bits 24 to 29 are the main engine's extra character and screen bases. At zero, the
    // background control registers alone decide where the data lies.
    reg_set(kDispcnt, reg(kDispcnt) & ~(0x3Fu << 24));
    // The banks are mapped before load_sprite_graphics, which writes through the sprite addresses
    // that banks D and E provide.
    GX::AssignBgVramBanks(kBankA | kBankB);
    GX::SetBankForSubBG(kBankC);
    GX::SetBankForSubOBJ(kBankD);
    GX::SetBankForOBJ(kBankE);
    layer_visibility().engine[0] = kSpritesOnly;
    load_sprite_graphics();
    layer_visibility().engine[1] = kSpritesOnly;
    mg_graph_callback_attach(this);
    MgHideAllMessages();
    game_frame_step_word() = 1;
}

void dScMgBase_c::SetupMainScreenBg() {
    // Screen base 16 in blocks of 2 KB puts the map at 0x8000, with the tiles at character base 0.
    // The register is written first because the pointer calls below work out their addresses from
    // it.
    io_write(kBg1Cnt, 16u << 8, 2);
    bg_scroll_vars().x[1] = bg_scroll_vars().y[1] = 0;
    // The layer is taken out of the visible mask before its tiles and map are replaced, and
    // nothing here shows it again.
    layer_visibility().engine[0] &= static_cast<u8>(~kBg1);
    unpack(mg_screen_file(kMgPanelTilesFile), G2::GetBG1CharPtr());
    unpack(kMgPanelScreenFile, G2::GetBG1ScrPtr());
}

void dScMgBase_c::SetupSubScreenBg() {
    // Here the tiles are the part moved: character base 4 in blocks of 16 KB is 0x10000, and the
    // map stays at base 0.
    io_write(kSubBg1Cnt, 4u << 2, 2);
    bg_scroll_vars().x[5] = bg_scroll_vars().y[5] = 0;
    layer_visibility().engine[1] &= static_cast<u8>(~kBg1);
    unpack(mg_screen_file(kMgSettingsTilesFile), G2S::GetBG1CharPtr());
    unpack(kMgSettingsScreenFile, G2S::GetBG1ScrPtr());
}

void dScMgBase_c::WriteBgTiles(s32 x, s32 y, s32 colour, s32 size) {
    // The tables hold functions, not addresses, so each stroke uses the layer's current base even
    // if its control register has changed.
    static u32 (*const kSubChars[4])() = {G2S::GetBG0CharPtr, G2S::GetBG1CharPtr, G2S::GetBG2CharPtr,
                                          G2S::GetBG3CharPtr};
    static u32 (*const kMainChars[4])() = {G2::GetBG0CharPtr, G2::GetBG1CharPtr, G2::GetBG2CharPtr,
                                           G2::GetBG3CharPtr};
    if (canvasLayer < 0 || canvasLayer > 3) return;
    // The sub screen is always a target. The main screen's pointer is fetched only while canvasTop
    // is set and is 0 otherwise.
    const MgCanvasTarget target{kSubChars[canvasLayer](), canvasTop ? kMainChars[canvasLayer]() : 0u, canvasTop != 0,
                                MgGetSubScreenOffset()};
    mg_canvas_brush(target, x, y, static_cast<u32>(colour), size);
}

void MgDrawLine(dScMgBase_c* scene, s32 x0, s32 y0, s32 x1, s32 y1, s32 colour, s32 size) {
    if (!scene) return;
    // Each point goes through the scene's slot 34, so a scene with its own brush in that slot
    // draws the line with it.
    mg_line_walk(x0, y0, x1, y1, [&](s32 x, s32 y) { slot_call<mg_slot::WriteBgTiles>(scene, x, y, colour, size); });
}
