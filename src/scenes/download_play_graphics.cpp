// The download-play scene's sprites: at set-up the scene's sprite characters
// at 0x06401280 with the three sprite palettes; once the session is up, the
// language's sprites into the main and the sub engine's sprite memory. All of
// it is the game's data; a damaged stream is refused with one line.
#include <cstdint>
#include <cstring>

#include "src/scenes/scenes_services.h"
#include "src/twod/data_decode.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/vs_entry.h"

namespace {

constexpr u32 kSpriteCharacters = 0x06401280;
constexpr u32 kMainSprites = 0x06400000, kSubSprites = 0x06600000;
constexpr u32 kPaletteBytes = 32;
constexpr u32 kPalettes[3] = {0x05000200, 0x05000200 + 160, 0x05000600};

bool graphics(DownloadPlayGraphics* out) {
    *out = {};
    return download_play_graphics(out);
}

}  // namespace

void download_play_sprites_load() {
    DownloadPlayGraphics g;
    if (!graphics(&g)) return;
    if (g.sprites) decode_game_data("the download-play sprites", g.sprites, g.spritesSize, kSpriteCharacters);
    for (int i = 0; i < 3; ++i)
        if (g.palettes[i])
            std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kPalettes[i]}), g.palettes[i], kPaletteBytes);
}

void download_play_language_sprites_load() {
    DownloadPlayGraphics g;
    if (!graphics(&g)) return;
    const int k = VsLanguageIndex(GetLanguage());
    if (g.languageMain[k])
        decode_game_data("the download-play language sprites", g.languageMain[k], g.languageMainSize[k], kMainSprites);
    if (g.languageSub[k])
        decode_game_data("the download-play language sprites", g.languageSub[k], g.languageSubSize[k], kSubSprites);
}
