// The level HUD's and the minimap's tables: the single sprite definitions
// (the multiplication sign, the coin and star icons, the timer's marks and
// clock, the minimap's arrow and markers), the tables of definition words
// (the OAM tables the game's data names, and the unnamed ones), the digit
// divisors, the power meter's colours, and the 2D layer's minimap arrows and
// camera-button templates. And the sprite characters and palettes of both
// engines that the HUD loads (the star select's upper screen loads them as
// well): the HUD's icons and digits (tests/support/hud_icons.h) in its own
// palette row, the rest solid tiles in colours of their own.
#include <algorithm>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"
#include "tests/support/hud_icons.h"

namespace {

// An 8-byte sprite entry: attribute 0 (y, shape), attribute 1 (x, size),
// attribute 2 (tile, palette), and the end mark on the last one.
DemoBytes& entry(DemoBytes& b, s32 x, s32 y, u32 shape, u32 size, u32 tile, u32 palette, bool last) {
    return b.u16v((static_cast<u32>(y) & 0xFF) | shape << 14)
        .u16v((static_cast<u32>(x) & 0x1FF) | size << 14)
        .u16v(tile | palette << 12)
        .u16v(last ? 0xFFFF : 0);
}

// A 16 x 16 icon centred on its origin.
DemoBytes icon(u32 tile, u32 palette) {
    DemoBytes b;
    return entry(b, -8, -8, 0, 1, tile, palette, true);
}

// The counters' pieces: a digit (8 x 16) from the point it is drawn at; the
// multiplication sign (8 x 8) and the icons (16 x 16) end a pixel left of
// theirs. The counters draw the sign and the star and life icons 8 pixels
// lower than the digits and the coin, so those icons stand 8 pixels above
// their point: one row reads icon, sign, digits.
DemoBytes digit(u32 d) {
    const hud_icons::DigitEntry e = hud_icons::digit_entry(d);
    DemoBytes b;
    return entry(b, e.x, e.y, e.shape, e.size, e.tile, hud_icons::kHudPalette, true);
}
DemoBytes piece(s32 x, s32 y, bool small, u32 tile) {
    DemoBytes b;
    return entry(b, x, y, 0, small ? 0 : 1, tile, hud_icons::kHudPalette, true);
}

// A table of `count` definition words, each the address of an icon of its
// own (tiles four apart from `tile`, within the 1024 tiles); the icons and the table are rows of the
// common module, whose pointer words the program relinks.
DemoBytes words(DemoSet& set, u32 count, u32 tile, u32 palette) {
    DemoBytes b;
    for (u32 i = 0; i < count; ++i) b.ptr(set.common(icon((tile + 4 * i) & 0x3FF, palette)));
    return b;
}

// The adventure HUD's files in the default language: the characters of both
// engines' first bank (617), the main engine's second bank (member 14 of the
// language archive) and the sub engine's (553); the first 288 bytes of both
// sprite palettes (member 10 of the language archive) and the next 224 of the
// main (member 15 of the 2D archive) and the sub engine's (554).
void sprite_files(DemoSet& set) {
    using demo_art::palettes;
    auto first = [](std::vector<u8> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    set.file_at_id(617, "hud_sprites.chr", lz77_compress(hud_icons::first_bank()));
    set.file_at_id(553, "hud_sprites_sub_second.chr", lz77_compress(hud_icons::second_bank()));
    set.file_at_id(554, "hud_sprites_sub.pal", lz77_compress(first(palettes(7), 224)));
    set.archive_member("ARCHIVE/cee.narc", 14, lz77_compress(hud_icons::second_bank()));
    // Row 0 of the first palettes is the HUD's own.
    std::vector<u8> rows = first(palettes(9), 288);
    const std::vector<u8> hud = hud_icons::palette_row();
    std::copy(hud.begin(), hud.end(), rows.begin() + 32 * hud_icons::kHudPalette);
    set.archive_member("ARCHIVE/cee.narc", 10, lz77_compress(rows));
    set.archive_member("ARCHIVE/c2d.narc", 15, lz77_compress(first(palettes(7), 224)));
}

}  // namespace

void demo_tables_hud(DemoSet& set) {
    sprite_files(set);
    set.table("hud.sprites.silver_star", piece(-8, -8, false, hud_icons::kSilverStarTile));
    set.table("hud.sprites.red_coin", piece(-8, -8, false, hud_icons::kRedCoinTile));
    set.table("hud.sprites.timer_minute_mark", piece(0, -8, true, hud_icons::kMinuteMarkTile));
    set.table("hud.sprites.timer_second_mark", piece(0, -8, true, hud_icons::kSecondMarkTile));
    set.table("hud.sprites.timer_clock", piece(-8, -8, false, hud_icons::kClockTile));
    set.table("hud.sprites.mm_arrow", icon(0x40, 5));
    set.table("hud.sprites.mm_kind4_marker", icon(0x44, 6));
    set.table("hud.sprites.mm_third_marker", icon(0x48, 6));

    // The OAM tables the game's data names, rows of the common module.
    DemoBytes numbers, lives;
    for (u32 d = 0; d < 10; ++d) numbers.ptr(set.common(digit(d)));
    for (u32 c = 0; c < hud_icons::kLifeIcons; ++c)
        lives.ptr(set.common(piece(-8, -8, false, hud_icons::kLifeIconTile + 2 * c)));
    set.common("_ZN3OAM7NUMBERSE", numbers);
    set.common("_ZN3OAM10LIFE_ICONSE", lives);
    set.common("_ZN3OAM17VS_YELLOW_NUMBERSE", words(set, 10, 0x180, 0));
    set.common("_ZN3OAM15MM_PLAYER_ICONSE", words(set, 16, 0x1C0, 0));
    set.common("_ZN3OAM18MM_VS_PLAYER_ICONSE", words(set, 16, 0x200, 0));
    set.common("_ZN3OAM20MM_VS_PLAYER_ICONS_SE", words(set, 16, 0x240, 0));
    set.common("_ZN3OAM15MM_STAR_MARKERSE", words(set, 8, 0x280, 0));
    set.common("_ZN3OAM12MM_STAR_KEYSE", words(set, 2, 0x2C0, 0));
    // The singles the game's data names.
    set.common("_ZN3OAM5TIMESE", piece(-8, 0, true, hud_icons::kTimesTile));
    set.common("_ZN3OAM4COINE", piece(-8, 0, false, hud_icons::kCoinTile));
    set.common("_ZN3OAM10POWER_STARE", piece(-8, -8, false, hud_icons::kPowerStarTile));
    // The unnamed tables: plain blocks of solid tiles, none of them on the
    // icons' rows (tiles 0-63 and 256-319).
    set.common_table("hud.sprites.countdown_caption", words(set, 5, 0x300, 0));
    set.common_table("hud.sprites.countdown_finish", words(set, 5, 0x340, 0));
    set.common_table("hud.sprites.versus_header", words(set, 5, 0x380, 0));
    set.common_table("hud.sprites.versus_banners", words(set, 4, 0x3C0, 0));
    set.common_table("hud.sprites.new_star_text", words(set, 5, 0x450, 0));
    set.common_table("hud.sprites.countdown_small", words(set, 3, 0x440, 0));
    set.common_table("hud.sprites.meter_frames", words(set, 9, 0x480, 0));
    set.common_table("hud.sprites.meter_caption", words(set, 3, 0x4C0, 0));
    set.common_table("hud.sprites.touch_buttons", words(set, 6, 0x550, 0));
    set.common_table("hud.sprites.mm_second_markers", words(set, 3, 0x540, 0));
    set.common_table("hud.sprites.mm_second_markers_vs", words(set, 3, 0x580, 0));

    set.table("hud.digit_divisors", DemoBytes().u16v(100).u16v(10).u16v(1));
    // The meter's colours by health: transparent, then a ramp from dark to
    // light, red at health 0 to blue at 8.
    DemoBytes colours;
    for (u32 h = 0; h < 9; ++h) {
        colours.u16v(0);
        for (u32 i = 1; i < 16; ++i) {
            const u32 level = 2 * i + 1;
            const u32 red = level * (8 - h) / 8, blue = level * h / 8;
            colours.u16v(red | (level / 3) << 5 | blue << 10);
        }
    }
    set.table("hud.meter_colours", colours);

    // The minimap arrows' entries: one 16 x 16 arrow, then the entry whose
    // second halfword ends them.
    DemoBytes arrows;
    entry(arrows, -8, -8, 0, 1, 0x50, 5, false);
    arrows.u16v(0).u16v(0xFFFF).u16v(0).u16v(0);
    set.table("twod.minimap_arrow_sprite", arrows);
    // The camera buttons: each run four templates of up to four entries,
    // ending at the entry whose fourth halfword is the end mark.
    const struct {
        const char* key;
        u32 base;
    } runs[] = {{"twod.camera_buttons.first", 0x80}, {"twod.camera_buttons.second", 0xA0}};
    for (const auto& [key, base] : runs) {
        DemoBytes run;
        for (u32 t = 0; t < 4; ++t) {
            entry(run, -16, -8, 1, 2, base + 8 * t, 7, false);
            entry(run, 16, -8, 1, 2, base + 8 * t + 4, 7, true);
            run.zeros(16);
        }
        set.table(key, run);
    }
}
