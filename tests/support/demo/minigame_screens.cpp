// The minigame framework's graphics: the digit table (four sets of ten 8 x 8
// digits), one sprite set of nineteen sprites for each language index, the
// record rows' unit and mark sprites, the localized files of the screens'
// set-up (the sprite tiles, the panel's and the settings' background tiles)
// and the sprite palettes it names by number (file 195). Solid tiles and plain palettes; every sprite takes a
// tile of its own from 512 on (the framework's tiles sit at 0x4000 of sprite
// memory), so a picture shows which one was drawn.
#include <string>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kFirstTile = 512, kLanguages = 5, kSetSprites = 19;

// One 8 x 8 sprite entry at its origin, palette 8 (the framework's first).
DemoBytes sprite(u32 tile) {
    return DemoBytes().u16v(0).u16v(0).u16v((tile & 0x3FF) | 8u << 12).u16v(0xFFFF);
}

DemoBytes sprite_words(DemoSet& set, u32 count, u32 first_tile) {
    DemoBytes b;
    for (u32 i = 0; i < count; ++i) b.ptr(set.common(sprite(first_tile + i)));
    return b;
}

}  // namespace

void demo_tables_minigame_screens(DemoSet& set) {
    set.common_table("mg.digit_sprites", sprite_words(set, 40, kFirstTile));
    DemoBytes sets;
    for (u32 l = 0; l < kLanguages; ++l)
        sets.ptr(set.common(sprite_words(set, kSetSprites, kFirstTile + 40 + kSetSprites * l)));
    set.common_table("mg.sprite_sets", sets);
    set.common_table("mg.record_row_sprites", sprite_words(set, 5, kFirstTile + 40 + kSetSprites * kLanguages));

    const char* kinds[3] = {"sprites", "panel", "settings"};
    DemoBytes files;
    for (u32 k = 0; k < 3; ++k)
        for (u32 l = 0; l < kLanguages; ++l) {
            const std::string path = "demo/mg_" + std::string(kinds[k]) + "_" + std::to_string(l) + ".chr";
            set.file(path, lz77_compress(demo_art::solid_tiles(k == 0 ? 160 : 32)));
            files.file_id(path, 4);
        }
    set.table("mg.screen_files", files);
    // The panel's and the settings' screens (files 103 and 91) are ids the
    // demo's own files hold; the sprite palettes' id lies past them.
    set.file_at_id(195, "mg_sprites.pal", demo_art::palettes(16));
}
