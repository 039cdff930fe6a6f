#include "src/stage/window_graphics.h"

#include <cstdio>

#include "hal/display/display_helpers.h"
#include "hosting/image_band.h"
#include "src/twod/twod_game.h"

namespace {
struct WindowGraphicsWords {
    u8 loaded;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(WindowGraphicsWords, vornax_band_window_graphics, 16);

void LoadWindowGraphics() {
    WindowGraphicsSource source{};
    if (!window_graphics_source(&source) || !source.characters || !source.palette) return;
    if (source.characterBytes < kWindowCharacterBytes || source.paletteBytes < kWindowPaletteBytes) {
        std::fprintf(stderr, "[window] the window graphics hold %u character and %u palette bytes, not %u and %u; not loaded\n",
                     source.characterBytes, source.paletteBytes, kWindowCharacterBytes, kWindowPaletteBytes);
        return;
    }
    GX::LoadBGChar(source.characters, 0, kWindowCharacterBytes);
    GX::CopyBgPalette(source.palette, kWindowPaletteOffset, kWindowPaletteBytes);
    vornax_band_window_graphics.loaded = 1;
}

u8 window_graphics_loaded() { return vornax_band_window_graphics.loaded; }
