// The download-play scene's sprites: at set-up the scene's sprite characters
// at 0x06401280 with the three sprite palettes; once the session is up, the
// language's sprites into the main and the sub engine's sprite memory. All of
// it is the game's data, read by key: the compressed sprite characters, the
// three 32-byte sprite palettes (main engine at 0 and at 160, sub engine at
// 0), and by language index (VsLanguageIndex) the compressed sprites of the
// main and the sub engine, each table's word pointing at its stream. A damaged
// stream, or a word that points outside the game's data, is refused with one
// line.
#include <cstdint>
#include <cstring>

#include <cstdio>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/scenes/scenes_services.h"
#include "src/twod/data_decode.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/vs_entry.h"

namespace {

constexpr u32 kSpriteCharacters = 0x06401280;
constexpr u32 kMainSprites = 0x06400000, kSubSprites = 0x06600000;
constexpr u32 kPaletteBytes = 32;
constexpr u32 kPalettes[3] = {0x05000200, 0x05000200 + 160, 0x05000600};

constexpr u32 kLanguages = 5;

// Language k's stream of a table of stream words, up to the end of the object
// it lies in; null (and one line) when it lies in none.
const u8* language_stream(const DataTable<const P32<const u8>>& table, u32 k, u32* size) {
    *size = 0;
    if (k >= table.count || !table[k]) return nullptr;
    const u8* stream = table[k].get();
    const GameDataSpan span = game_data_span(stream);
    if (!span.begin) {
        std::fprintf(stderr, "[mb] the language sprites of language %u lie outside the game's data; not loaded\n", k);
        return nullptr;
    }
    *size = static_cast<u32>(span.end - stream);
    return stream;
}

}  // namespace

void download_play_sprites_load() {
    if (const DataTable<const u8> sprites = data_table<const u8>("download_play.sprites"))
        decode_game_data("the download-play sprites", sprites.rows, sprites.count, kSpriteCharacters);
    const u8* const palettes[3] = {data_binding<const u8>("download_play.palette.main_0"),
                                   data_binding<const u8>("download_play.palette.main_160"),
                                   data_binding<const u8>("download_play.palette.sub_0")};
    for (int i = 0; i < 3; ++i)
        if (palettes[i])
            std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kPalettes[i]}), palettes[i], kPaletteBytes);
}

void download_play_language_sprites_load() {
    const u32 k = static_cast<u32>(VsLanguageIndex(GetLanguage()));
    u32 size = 0;
    if (const u8* stream = language_stream(data_table<const P32<const u8>>("download_play.language_main"), k, &size))
        decode_game_data("the download-play language sprites", stream, size, kMainSprites);
    if (const u8* stream = language_stream(data_table<const P32<const u8>>("download_play.language_sub"), k, &size))
        decode_game_data("the download-play language sprites", stream, size, kSubSprites);
}
