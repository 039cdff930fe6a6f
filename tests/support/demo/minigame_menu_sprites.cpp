// The minigame menu's sprite table: its 29 sprite definitions (four tabs
// selected, four plain, two badge frames, ten digits, the colon, three record
// icons, the two arrows, the back button, the normal and the saving caption),
// each one 8 x 8 entry centred on its place, sprite n on tile 1 + n of the
// touch screen's object pictures (minigame_menu.cpp), palette 0, so a picture
// shows which sprite was drawn where. The places they are drawn at are the
// menu's own tables (minigame_menu.cpp).
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kMenuSprites = 29;

DemoBytes centred_sprite(u32 tile) {
    return DemoBytes().u16v(0x00FC).u16v(0x01FC).u16v(tile & 0x3FF).u16v(0xFFFF);
}

}  // namespace

void demo_tables_minigame_menu_sprites(DemoSet& set) {
    DemoBytes sprites;
    for (u32 n = 0; n < kMenuSprites; ++n) sprites.ptr(set.common(centred_sprite(1 + n)));
    set.common_table("minigame.menu.sprites", sprites);
}
