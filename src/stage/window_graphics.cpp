/*
 * Copies the framed window's characters and palette from the game's data to the main engine, then
 * sets the loaded flag.
 */
#include "src/stage/window_graphics.h"

#include "hal/display/display_helpers.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/twod/twod_game.h"

namespace {
struct WindowGraphicsWords {
    u8 loaded;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(WindowGraphicsWords, vornax_band_window_graphics, 16);

void LoadWindowGraphics() {
    const u8* characters = data_binding<const u8>("window.characters");
    const u8* palette = data_binding<const u8>("window.palette");
    // Both bindings are checked before either copy, so a missing palette cannot leave new
    // characters under old colours.
    if (!characters || !palette) return;
    GX::LoadBGChar(characters, 0, kWindowCharacterBytes);
    GX::CopyBgPalette(palette, kWindowPaletteOffset, kWindowPaletteBytes);
    vornax_band_window_graphics.loaded = 1;
}

u8 window_graphics_loaded() { return vornax_band_window_graphics.loaded; }
