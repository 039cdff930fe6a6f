// The pause menu's and the dialogs' tables: the pages' rows in the sub BG1
// map, the boxes that light up, the BG controls of the castle and control-mode
// pages, the sprites, the course names and the stop list.
#include "tests/support/demo_set.h"
#include "tests/support/hud_icons.h"

namespace {

DemoBytes halfwords(std::initializer_list<u32> values) {
    DemoBytes b;
    for (u32 v : values) b.u16v(v);
    return b;
}

// A 16 x 16 sprite centred on its origin, the definition's one entry.
DemoBytes icon(u32 tile, u32 palette) {
    return DemoBytes().u16v(0xF8).u16v(0x1F8 | 1u << 14).u16v(tile | palette << 12).u16v(0xFFFF);
}

// A table of `count` definition words, each the address of an icon of its
// own (tiles four apart from `tile`); the icons and the table are rows of the
// common module, whose pointer words the program relinks.
DemoBytes words(DemoSet& set, u32 count, u32 tile, u32 palette) {
    DemoBytes b;
    for (u32 i = 0; i < count; ++i) b.ptr(set.common(icon((tile + 4 * i) & 0x3FF, palette)));
    return b;
}

}  // namespace

void demo_tables_pause(DemoSet& set) {
    // Rows of four map rows each, five map rows apart from map row 4.
    set.table("pause.rows.castle", halfwords({128, 288, 448, 608}));
    set.table("pause.rows.course", halfwords({128, 288, 448, 608}));
    set.table("pause.rows.versus", halfwords({192, 352, 512}));
    set.table("pause.rows.control", halfwords({128, 256, 384}));
    set.table("pause.rows.sound", halfwords({160, 320}));
    set.table("pause.rows.castle_quit", halfwords({192, 352, 512}));
    set.table("pause.rows.star_save", halfwords({192, 352, 512}));
    // The buttons' row from map row 19.
    set.table("pause.boxes.ok", halfwords({612, 12}));
    set.table("pause.boxes.back", halfwords({627, 4}));
    set.table("pause.boxes.ok_alt", halfwords({610, 14}));
    set.table("pause.boxes.back_alt", halfwords({627, 4}));
    set.table("pause.boxes.sound_label", halfwords({200}));
    set.table("pause.boxes.backlight_on", halfwords({334, 7}));
    set.table("pause.boxes.backlight_off", halfwords({342, 7}));
    set.table("pause.boxes.answer_yes", halfwords({613}));
    set.table("pause.boxes.answer_no", halfwords({625}));
    // BG controls: priority, character base and screen base of each layer.
    set.table("pause.castle_page_controls", halfwords({0x0D00, 0x0A01, 0x0B02}));
    set.table("pause.control_mode_screens", halfwords({0x1010, 0x1210, 0x1410}));

    // The star, the coin and the sign are the HUD's own icons; the other
    // sprites stay off the HUD's rows of tiles (0-63 and 256-319).
    set.table("pause.sprites.star", icon(hud_icons::kPowerStarTile, hud_icons::kHudPalette));
    set.table("pause.sprites.times",
              DemoBytes().u16v(0xFC).u16v(0x1FC).u16v(hud_icons::kTimesTile | hud_icons::kHudPalette << 12).u16v(0xFFFF));
    set.table("pause.sprites.next_star", icon(hud_icons::kSilverStarTile, hud_icons::kHudPalette));
    set.table("pause.sprites.coin", icon(hud_icons::kCoinTile, hud_icons::kHudPalette));
    set.table("pause.sprites.reduced_page", icon(0x150, 0));
    set.table("pause.sprites.cursor_hand", icon(0x154, 3));
    set.common_table("pause.sprites.versus_banner", words(set, 6, 0x1A8, 0));
    set.common_table("pause.sprites.browser_arrow", words(set, 2, 0x140, 0));
    set.common_table("pause.sprites.course_star", words(set, 2, 0x160, 0));
    set.common_table("pause.sprites.mode_picture", words(set, 24, 0x180, 0));
    set.common_table("pause.sprites.sound_arrow", words(set, 2, 0x1A0, 0));
    set.common_table("pause.sprites.star_banner", words(set, 6, 0x1C0, 0));
    set.common_table("pause.sprites.record", words(set, 6, 0x1E0, 0));
    set.common_table("pause.sprites.window_cursor", words(set, 2, 0x200, 0));
    set.common_table("pause.sprites.window_arrow", words(set, 2, 0x220, 0));

    // Each course's name message, the total page's last.
    DemoBytes names;
    for (u32 c = 0; c < 16; ++c) names.u16v(406 + c);
    set.table("pause.course_names", names);
    DemoBytes groups;
    for (u32 g = 0; g < 11; ++g) groups.u8v(2 + g);
    set.table("pause.stop_list", groups);
}
