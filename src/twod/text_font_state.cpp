// The text system's font words and the glyph sources its box draws from.
#include <cstdint>

#include "hosting/image_band.h"
#include "src/message/text_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"

namespace {

// The text system's font words, kept in the image so that a savestate carries
// them (the 3D text's characters lie in the game's work buffer).
VX_IMAGE_BAND_OBJECT(TextFontState, vornax_band_text_font, 16);
VX_IMAGE_BAND_START(text_font_band_start) { vornax_band_text_font.currentMessage = -1; }

const u8* console(u32 address) { return reinterpret_cast<const u8*>(std::uintptr_t{address}); }

}  // namespace

TextFontState& text_font_state() { return vornax_band_text_font; }

// The glyph source: the sub engine's BG1 characters (1), the 3D text's font
// (2), else the main engine's BG3 characters; null when no whole font fits in
// the console memory there.
const u8* text_font(int which) {
    const u8* font = which == 2   ? static_cast<const u8*>(vornax_band_text_font.texture.get())
                     : which == 1 ? console(G2S::GetBG1CharPtr())
                                  : console(G2::GetBG3CharPtr());
    return font && console_room(font) >= kTextFontBytes ? font : nullptr;
}
