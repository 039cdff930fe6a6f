// The versus lobby's and menu's graphics loaders, and the sprite characters of
// the menu's and the results' set-ups.
#include "src/versus/vs_entry_graphics.h"

#include <cstdint>

#include "hosting/romdata/game_data.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/versus_services.h"
#include "src/versus/vs_entry.h"

namespace {

// Fills sprite, background and palette memory for the lobby, menu and results. A plan function
// only lists the loads, and the matching loader runs that list in order. Background addresses are
// asked for while planning, so the background controls must be set before a loader is called.
constexpr u32 kObjChars = 0x06400000, kSubObjChars = 0x06600000;
constexpr u32 kObjPalette = 0x05000200, kSubObjPalette = 0x05000600;

struct Plan {
    VsGraphicsLoad* out;
    int count = 0;
    void add(u32 file, u32 destination, u32 room = 0) {
        // A load past the eighth is dropped without a word. The lobby's plan fills all eight
        // places when its language tables are present, so one more load there needs a larger
        // kVsGraphicsLoadsMax.
        if (count < kVsGraphicsLoadsMax) out[count++] = {file, destination, room};
    }
    // A file of a language table; nothing when the build has no such table.
    void add_language(const u32* table, u32 destination) {
        // Language byte 3 takes entry 2; a byte outside 2 to 5 takes entry 0.
        if (table) add(table[VsLanguageIndex(GetLanguage())], destination);
    }
};

VsEntryFileTables tables() { return vs_entry_file_tables(); }

void run(const VsGraphicsLoad* loads, int count) {
    for (int i = 0; i < count; ++i) {
        void* destination = reinterpret_cast<void*>(std::uintptr_t{loads[i].destination});
        // A room of 0 stands for no limit given and must go to the form without a size.
        if (loads[i].room)
            LoadFileAndUncompress(loads[i].file, destination, loads[i].room);
        else
            LoadFileAndUncompress(loads[i].file, destination);
    }
}

}  // namespace

VsEntryFileTables vs_entry_file_tables() {
    // The values fill the struct by position, so the keys must keep the order of its fields.
    return {data_binding<const u32>("versus.entry.files.lobby_bg2_chars"),
            data_binding<const u32>("versus.entry.files.lobby_obj_chars"),
            data_binding<const u32>("versus.entry.files.lobby_sub_obj_chars"),
            data_binding<const u32>("versus.entry.files.menu_sub_bg2_chars"),
            data_binding<const u32>("versus.entry.files.menu_sub_bg3_chars"),
            data_binding<const u32>("versus.entry.files.menu_sub_obj_block"),
            data_binding<const u32>("versus.entry.files.menu_obj_chars"),
            data_binding<const u32>("versus.entry.files.results_obj_chars"),
            data_binding<const u32>("versus.entry.files.results_sub_obj_chars")};
}

int vs_lobby_graphics_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]) {
    const VsEntryFileTables t = tables();
    Plan p{out};
    const u32 map = G2::GetBG2ScrPtr();
    p.add_language(t.lobbyBg2Chars, G2::GetBG2CharPtr());
    p.add(0x9808, map);
    // 2048 bytes are one 32 by 32 screen of two-byte entries, so the three files fill consecutive
    // screens of the map.
    p.add(0x9809, map + 2048);
    p.add(0x980A, map + 4096);
    p.add_language(t.lobbyObjChars, kObjChars + 0x2000);
    // Offset 288 is sprite palette 9 (288 / 32), and 224 bytes are seven palettes, so the load
    // ends exactly at the end of the 512-byte sprite palette and leaves palettes 0 to 8 alone.
    p.add(0x980F, kObjPalette + 288, 224);
    p.add_language(t.lobbySubObjChars, kSubObjChars);
    p.add(0x8400, kSubObjPalette, 512);
    return p.count;
}

int vs_menu_graphics_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]) {
    const VsEntryFileTables t = tables();
    Plan p{out};
    const u32 bg3_chars = G2S::GetBG3CharPtr(), map = G2S::GetBG2ScrPtr();
    p.add_language(t.menuSubBg2Chars, G2S::GetBG2CharPtr());
    p.add_language(t.menuSubBg3Chars, bg3_chars + 0x6000);
    p.add(0x8405, bg3_chars + 0x3000);
    p.add(0x9802, map + 2048);
    // Counted in screens of 2048 bytes, the three map files start at screens 1, 4 and 5 from the
    // BG2 map; this plan starts no load at screen 0.
    p.add(0x9800, map + 8192);
    p.add(0x8408, map + 10240);
    p.add(0x8407, G2S::GetBG3ScrPtr());
    return p.count;
}

int vs_menu_sprites_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax], bool sub_block) {
    const VsEntryFileTables t = tables();
    Plan p{out};
    // Without the block the sub engine's sprite memory is left as it is.
    if (sub_block) p.add_language(t.menuSubObjBlock, kSubObjChars);
    p.add_language(t.menuObjChars, kObjChars);
    return p.count;
}

int vs_results_sprites_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]) {
    const VsEntryFileTables t = tables();
    Plan p{out};
    p.add_language(t.resultsObjChars, kObjChars);
    p.add(0x8402, kSubObjChars);
    // Runs after the common file at the start of the same memory, so the language's characters win
    // wherever the two overlap.
    p.add_language(t.resultsSubObjChars, kSubObjChars + 0x6000);
    return p.count;
}

void VsLoadLobbyGraphics() {
    VsGraphicsLoad loads[kVsGraphicsLoadsMax];
    // The array starts unset; only the entries counted by the plan are read.
    run(loads, vs_lobby_graphics_plan(loads));
}

void VsLoadMenuGraphics() {
    VsGraphicsLoad loads[kVsGraphicsLoadsMax];
    run(loads, vs_menu_graphics_plan(loads));
}

void VsLoadMenuSprites(bool sub_block) {
    VsGraphicsLoad loads[kVsGraphicsLoadsMax];
    run(loads, vs_menu_sprites_plan(loads, sub_block));
}

void VsLoadResultsSprites() {
    VsGraphicsLoad loads[kVsGraphicsLoadsMax];
    run(loads, vs_results_sprites_plan(loads));
}
