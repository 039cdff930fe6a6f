// The minigame menu (scene 5): its profile record, its globals at their own
// addresses, the two state bytes, the launch table of 36 rows (the game's
// rows, with the synthetic game's scene 361 at row 0, an always-unlocked
// place), the tab row bases, the places of the nine positions, the files of
// both screens and of each group and row: solid tiles, plain palettes and
// screens that show each layer's tiles, so a picture shows what was loaded.
#include <string>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"

namespace {

struct Row {
    u16 scene;
    u8 variant, record, message;
    u32 type, limit, first_only;
    u32 defaults[5];
    u32 music, mode;
};

// The game's rows, with rows 0 and 23 swapped: row 0 names the synthetic
// game (the cup game's id), row 23 the ladder lottery.
const Row kRows[36] = {
    {361, 0, 0, 0, 1, 9999, 0, {0}, 13, 1},          {362, 0, 1, 1, 2, 9999, 1, {12}, 9, 2},
    {368, 0, 6, 10, 3, 999999, 0, {0}, 11, 1},       {366, 0, 3, 3, 1, 9999, 0, {0}, 13, 1},
    {372, 0, 4, 4, 1, 9999, 0, {0}, 15, 1},          {381, 0, 5, 13, 2, 9999, 1, {10}, 9, 2},
    {377, 0, 10, 6, 5, 0, 0, {1200, 1200, 1200, 1200, 1200}, 12, 1},
    {390, 0, 19, 23, 0, 0, 1, {0}, 19, 2},           {370, 0, 8, 20, 3, 9999, 0, {0}, 11, 1},
    {379, 0, 9, 5, 2, 9999, 1, {10}, 9, 2},          {376, 0, 2, 2, 3, 999999, 0, {0}, 10, 2},
    {387, 0, 11, 19, 1, 9999, 0, {0}, 14, 1},        {384, 0, 12, 12, 3, 9999, 0, {0}, 16, 1},
    {383, 0, 13, 9, 2, 9999, 1, {10}, 9, 2},         {378, 0, 14, 14, 3, 9999, 0, {0}, 14, 1},
    {380, 0, 15, 22, 1, 9999, 0, {0}, 8, 1},         {374, 0, 16, 16, 3, 9999, 0, {0}, 12, 2},
    {364, 0, 17, 17, 2, 9999, 1, {10}, 9, 2},        {389, 0, 18, 18, 1, 9999, 0, {0}, 20, 2},
    {367, 0, 7, 7, 1, 9999, 0, {0}, 6, 0},           {373, 1, 28, 28, 3, 9999, 0, {0}, 15, 1},
    {388, 0, 21, 21, 2, 9999, 1, {10}, 9, 2},        {376, 1, 22, 34, 3, 999999, 0, {0}, 10, 2},
    {371, 0, 23, 11, 1, 9999, 0, {0}, 17, 2},        {371, 2, 24, 24, 1, 9999, 0, {0}, 13, 1},
    {382, 1, 25, 25, 3, 9999, 0, {0}, 9, 2},         {369, 1, 26, 26, 3, 9999, 0, {0}, 10, 1},
    {386, 0, 27, 15, 1, 9999, 0, {0}, 18, 2},        {375, 1, 31, 31, 3, 999999, 0, {0}, 12, 2},
    {363, 1, 29, 29, 2, 9999, 1, {15}, 9, 2},        {378, 1, 30, 30, 3, 9999, 0, {0}, 14, 1},
    {365, 0, 20, 27, 1, 9999, 0, {0}, 8, 2},         {385, 1, 32, 32, 3, 999999, 0, {0}, 16, 1},
    {364, 1, 33, 33, 2, 9999, 1, {10}, 9, 2},
    {377, 1, 34, 8, 5, 0, 0, {2400, 2400, 2400, 2400, 2400}, 12, 1},
    {380, 1, 35, 35, 1, 9999, 0, {0}, 7, 2},
};

// The places of the nine positions: the icon's tile column and row in the
// 64-column icon layer (positions 6 to 8 on the second page, 176 pixels on),
// the record's and the badge's place in pixels.
struct Place {
    s16 tileX, tileY, recordX, recordY, badgeX, badgeY;
};
constexpr Place kPlaces[9] = {
    {8, 3, 88, 84, 104, 0},   {14, 3, 136, 84, 152, 0},  {20, 3, 184, 84, 200, 0},
    {8, 12, 88, 156, 104, 72}, {14, 12, 136, 156, 152, 72}, {20, 12, 184, 156, 200, 72},
    {34, 7, 120, 116, 136, 32}, {40, 7, 168, 116, 184, 32}, {46, 7, 216, 116, 232, 32},
};

// A screen of `columns` x 32 entries that shows tile `tile` in palette bank 0.
std::vector<u8> screen_of(u32 columns, u16 tile) {
    DemoBytes b;
    for (u32 i = 0; i < columns * 32; ++i) b.u16v(tile);
    return b;
}

std::vector<u8> packed(const std::vector<u8>& bytes) { return lz77_compress(bytes); }

}  // namespace

void demo_tables_minigame_menu(DemoSet& set) {
    set.common("g_profile_MINIGAME", DemoBytes().u32v(0).u16v(5).u16v(0));

    set.main_at(0x0208a170, DemoBytes().u32v(0));           // minigame.menu.row_base
    set.main_at(0x0208a174, DemoBytes().u32v(0xFFFFFFFF));  // minigame.menu.selection
    set.main_at(0x0209b2fc, DemoBytes().u32v(0));           // minigame.menu.launch_latch
    set.table("minigame.menu.state", DemoBytes().u8v(0).u8v(0).u8v(0).u8v(0));

    DemoBytes rows;
    for (const Row& r : kRows) {
        rows.u32v(r.scene).u32v(r.variant | u32{r.record} << 8 | u32{r.message} << 16);
        rows.u32v(r.type).u32v(r.limit).u32v(r.first_only);
        for (u32 d : r.defaults) rows.u32v(d);
        rows.u32v(r.music).u32v(r.mode).u32v(0);
    }
    set.table("minigame.menu.launch_rows", rows);

    DemoBytes tabs;
    for (u32 g = 0; g < 4; ++g) tabs.u32v(g);
    set.table("minigame.menu.tab_row_bases", tabs);

    DemoBytes places;
    for (const Place& p : kPlaces)
        places.u16v(static_cast<u16>(p.tileX)).u16v(static_cast<u16>(p.tileY)).u16v(static_cast<u16>(p.recordX))
            .u16v(static_cast<u16>(p.recordY)).u16v(static_cast<u16>(p.badgeX)).u16v(static_cast<u16>(p.badgeY));
    set.table("minigame.menu.places", places);

    // Each group's background shows a tile of its own of the touch screen's
    // characters; the second backgrounds share one clear screen. (The
    // cartridge's own files run up to the ids the framework names by number:
    // the demo's files here are few and shared.)
    DemoBytes groups;
    const std::string second = "demo/mgm_second.scr";
    set.file(second, packed(screen_of(64, 0)));
    for (u32 g = 0; g < 4; ++g) {
        const std::string screen = "demo/mgm_group" + std::to_string(g) + ".scr";
        set.file(screen, packed(screen_of(32, static_cast<u16>(1 + g))));
        groups.file_id(screen, 4).file_id(second, 4);
    }
    set.table("minigame.menu.group_files", groups);

    // Each position's icon: 54 tiles solid in a colour of the position's own;
    // one palette of two rows (plain, then chosen) for every row.
    const std::string palette = "demo/mgm_icons.pal";
    set.file(palette, demo_art::palettes(2));
    for (u32 p = 0; p < 9; ++p) {
        std::vector<u8> tiles(54 * 32, static_cast<u8>((1 + p) * 0x11));
        set.file("demo/mgm_icon" + std::to_string(p) + ".chr", packed(tiles));
    }
    DemoBytes icons;
    for (u32 r = 0; r < 36; ++r) icons.file_id("demo/mgm_icon" + std::to_string(r / 4) + ".chr", 4).file_id(palette, 4);
    set.table("minigame.menu.icon_files", icons);

    // The object pictures are one file for every language.
    const char* kFiles[11] = {"demo/mgm_top.chr",     "demo/mgm_top.pal",     "demo/mgm_top.scr",
                              "demo/mgm_touch.chr",   "demo/mgm_touch.pal",   "demo/mgm_objects.chr",
                              "demo/mgm_objects.chr", "demo/mgm_objects.chr", "demo/mgm_objects.chr",
                              "demo/mgm_objects.chr", "demo/mgm_objects.pal"};
    set.file(kFiles[0], packed(demo_art::solid_tiles(16)));
    set.file(kFiles[1], demo_art::palettes(16));
    set.file(kFiles[2], packed(screen_of(32, 5)));
    set.file(kFiles[3], packed(demo_art::solid_tiles(16)));
    set.file(kFiles[4], demo_art::palettes(16));
    set.file(kFiles[5], packed(demo_art::solid_tiles(64)));
    set.file(kFiles[10], demo_art::palettes(8));
    DemoBytes files;
    for (const char* f : kFiles) files.file_id(f, 4);
    set.table("minigame.menu.files", files);
}
