// The minigame menu's sprites and the places of its icons: the 29 sprite
// definitions of the menu's sprite table (four tabs selected, four plain, two
// badge frames, ten digits, the colon, three record icons, the two arrows,
// the back button, the normal and the saving caption), each one 8 x 8 entry
// centred on its place, sprite n on tile 1 + n of the touch screen's sprite
// tiles, palette 0; and per icon position its tile-map place, its record's
// place (under the icon) and its badge's place (the icon's top left corner,
// 48 rows up as the menu adds them back).
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kMenuSprites = 29;

DemoBytes centred_sprite(u32 tile) {
    return DemoBytes().u16v(0x00FC).u16v(0x01FC).u16v(tile & 0x3FF).u16v(0xFFFF);
}

// Page 0: two rows of three icons, 48 x 72 pixels, from (64, 24); page 1: one
// row of three from (96, 56), on the layer 176 pixels to the right.
struct IconBox {
    s16 x, y;  // the icon's top left on its page
    s16 layerX;
};
IconBox icon_box(u32 position) {
    if (position < 6) return {static_cast<s16>(64 + 48 * (position % 3)), static_cast<s16>(24 + 72 * (position / 3)), 0};
    return {static_cast<s16>(96 + 48 * (position - 6)), 56, 176};
}

}  // namespace

void demo_tables_minigame_menu_sprites(DemoSet& set) {
    DemoBytes sprites;
    for (u32 n = 0; n < kMenuSprites; ++n) sprites.ptr(set.common(centred_sprite(1 + n)));
    set.common_table("minigame.menu.sprites", sprites);

    DemoBytes places;
    for (u32 p = 0; p < 9; ++p) {
        const IconBox b = icon_box(p);
        places.u16v(static_cast<u16>((b.x + b.layerX) / 8)).u16v(static_cast<u16>(b.y / 8));
        places.u16v(static_cast<u16>(b.x + 28)).u16v(static_cast<u16>(b.y + 56));
        places.u16v(static_cast<u16>(b.x + 8)).u16v(static_cast<u16>(b.y + 8 - 48));
    }
    set.table("minigame.menu.places", places);
}
