// The minigame menu's screens: the VRAM banks and background layers of both
// engines, the top screen's picture, the touch screen's frame, the icon layer
// and a group's pictures, each from the cartridge's files.
#include "src/minigames/menu/mg_menu_screens.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/display/display_helpers.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/framework/layer_visibility.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/system/console_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

namespace {

constexpr u32 kDispcnt = 0x04000000, kDbDispcnt = 0x04001000, kPowcnt1 = 0x04000304;
constexpr u32 kBgCnt = 0x04000008, kSubBgCnt = 0x04001008;
constexpr u32 kMainBgPalette = 0x05000000, kMainObjPalette = 0x05000200;
constexpr u32 kSubBgPalette = 0x05000400, kSubObjPalette = 0x05000600;
constexpr u32 kMainBg = 0x06000000, kSubBg = 0x06200000, kMainObj = 0x06400000, kSubObj = 0x06600000;
constexpr u32 kBgPaletteBytes = 512, kObjPaletteBytes = 256;

// The touch screen's layers: BG0 the icons (scrolled), BG1 the group's second
// background (scrolled), BG2 the group's background. BG0 holds its characters
// at block 0, the others share file 83's at block 2.
constexpr u32 kIconChars = kSubBg, kFrameChars = kSubBg + 0x8000;
constexpr u32 kIconScreen = kSubBg + 0xE000, kSecondScreen = kSubBg + 0xD000;  // 64 x 32 tiles each
constexpr u32 kGroupScreen = kSubBg + 0xC800;  // 32 x 32 tiles
constexpr u32 kWideScreenBytes = 0x1000, kScreenBytes = 0x800;
// The top screen: BG0 from file 78's characters and file 89's screen.
constexpr u32 kTopChars = kMainBg, kTopScreen = kMainBg + 0xF800;

constexpr u16 kBlankTile = 31;
constexpr u32 kTileBytes = 32, kIconColumns = 6, kIconLines = 9, kIconTiles = kIconColumns * kIconLines;
constexpr u32 kIconFirstTile = 64;  // past the blank tile
constexpr u32 kIconBytes = kIconTiles * kTileBytes;

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
u32 reg(u32 address, int width = 4) { return static_cast<u32>(io_read(address, width)); }

// The files of the menu's screens by their place in the menu's file table.
enum MenuFile : int {
    kTopCharsFile, kTopPaletteFile, kTopScreenFile, kTouchCharsFile, kTouchPaletteFile,
    kObjectsFile0,  // five: the default language, then languages 2, 3, 4 and 5
    kObjectPaletteFile = kObjectsFile0 + 5,
    kMenuFiles
};

u32 menu_file(int which) {
    const u32* files = data_binding<const u32>("minigame.menu.files");
    return files && which >= 0 && which < kMenuFiles ? files[which] : 0;
}

u32 objects_file() {
    const u8 language = GetLanguage();
    const int k = language >= 2 && language <= 5 ? language - 1 : 0;
    return menu_file(kObjectsFile0 + k);
}

void unpack(u32 file, u32 address, u32 room) {
    if (file) LoadFileAndUncompress(file, at(address), room);
}

// A palette file's colours from `first_byte`, `bytes` of them, to `address`;
// a shorter file loads nothing (one line).
void palette(u32 file, u32 first_byte, u32 bytes, u32 address) {
    if (!file) return;
    LoadedFile loaded;
    if (!load_file_if_present(file, loaded, true)) return;
    if (loaded.size < first_byte + bytes) {
        std::fprintf(stderr, "[mgm] file %u holds %u bytes, under the %u of its palette; not loaded\n", file, loaded.size,
                     first_byte + bytes);
        return;
    }
    std::memcpy(at(address), loaded.data + first_byte, bytes);
}

// Halfword (column, row) of a 32-column or 64-column screen.
u16* screen_entry(u32 screen, u32 column, u32 row, bool wide) {
    const u32 block = wide ? (column / 32) % 2 : 0;
    return reinterpret_cast<u16*>(at(screen + block * kScreenBytes)) + row % 32 * 32 + column % 32;
}

void write_block(const MgMenuPlace& place, u16 first, u16 bank, bool blank) {
    for (u32 line = 0; line < kIconLines; ++line)
        for (u32 column = 0; column < kIconColumns; ++column) {
            const u16 tile = blank ? kBlankTile : static_cast<u16>(first + line * kIconColumns + column);
            *screen_entry(kIconScreen, static_cast<u32>(place.tileX) + column, static_cast<u32>(place.tileY) + line,
                          true) = static_cast<u16>(tile | (blank ? 0 : bank << 12));
        }
}

// One position's picture: the icon into the next character slot, its first 16
// colours into that palette bank, and its block of the tile map.
void load_icon(dScMiniGm_c* self, int position, int row, const MgMenuPlace& place) {
    const MgMenuIconFiles* icons = mg_menu_icon_files();
    if (!mg_menu_row_unlocked(row) || !icons) {
        write_block(place, 0, 0, true);
        return;
    }
    const s32 slot = self->iconSlot;
    static u8 staging[kIconBytes];
    std::memset(staging, 0, sizeof staging);
    LoadFileAndUncompress(icons[row].picture, staging, sizeof staging);
    const u32 first = kIconFirstTile + static_cast<u32>(slot) * kIconTiles;
    for (u32 line = 0; line < kIconLines; ++line)
        std::memcpy(at(kIconChars + (first + line * kIconColumns) * kTileBytes),
                    staging + line * kIconColumns * kTileBytes, kIconColumns * kTileBytes);
    palette(icons[row].palette, 0, 32, kSubBgPalette + 32 * static_cast<u32>(slot));
    self->slotBank[position] = slot;
    write_block(place, static_cast<u16>(first), static_cast<u16>(slot), false);
    self->iconSlot = (slot + 1) % kMgMenuIconSlots;
}

}  // namespace

void mg_menu_load_group(dScMiniGm_c* self) {
    const s32 base = mg_menu_row_base();
    const MgMenuGroupFiles* groups = mg_menu_group_files();
    const s32* tabs = mg_menu_tab_row_bases();
    if (groups && tabs)
        for (int g = 0; g < kMgMenuGroups; ++g)
            if (tabs[g] == base) {
                unpack(groups[g].screen, kGroupScreen, kScreenBytes);
                unpack(groups[g].second, kSecondScreen, kWideScreenBytes);
            }
    const MgMenuPlace* places = mg_menu_places();
    if (!places) return;
    for (int position = 0; position < kMgMenuPositions; ++position)
        load_icon(self, position, base + 4 * position, places[position]);
}

void mg_menu_selected_palette(const dScMiniGm_c* self, int position, int row) {
    const MgMenuIconFiles* icons = mg_menu_icon_files();
    if (!icons || position < 0 || position >= kMgMenuPositions) return;
    palette(icons[row].palette, 32, 32, kSubBgPalette + 32 * static_cast<u32>(self->slotBank[position]));
}

void mg_menu_scroll_layers(s32 x) {
    bg_scroll_vars().x[4] = static_cast<s16>(x);  // the icons
    bg_scroll_vars().x[5] = static_cast<s16>(x);  // the group's second background
}

void mg_menu_setup_screens(dScMiniGm_c* self) {
    GX::DisableAllBanks();
    GX::SetBankForTex(kBankA);
    GX::AssignBgVramBanks(kBankB);
    GX::SetBankForSubBG(kBankC);
    GX::SetBankForSubOBJ(kBankD);
    GX::SetBankForOBJ(kBankE);
    GX::SetBankForTexPltt(kBankF);
    io_write(kPowcnt1, reg(kPowcnt1, 2) | 1u << 15, 2);  // the main engine on the top screen
    GX::SetGraphicsMode(1, 0, 0);
    GXS::SetGraphicsMode(0);
    bg_scroll_vars() = BgScrollVars{};

    // The top screen: BG0 with its characters at block 0, its screen at 31.
    io_write(kBgCnt, 31u << 8, 2);
    unpack(menu_file(kTopCharsFile), kTopChars, 0xF800);
    palette(menu_file(kTopPaletteFile), 0, kBgPaletteBytes, kMainBgPalette);
    unpack(menu_file(kTopScreenFile), kTopScreen, kScreenBytes);
    unpack(objects_file(), kMainObj, console_room(at(kMainObj)));
    palette(menu_file(kObjectPaletteFile), 0, kObjPaletteBytes, kMainObjPalette);

    // The touch screen: the icons in front of the group's backgrounds.
    io_write(kSubBgCnt + 0, 0u << 2 | 28u << 8 | 1u << 14, 2);            // BG0: 64 x 32, priority 0
    io_write(kSubBgCnt + 2, 2u << 2 | 26u << 8 | 1u << 14 | 1u, 2);       // BG1: 64 x 32, priority 1
    io_write(kSubBgCnt + 4, 2u << 2 | 25u << 8 | 2u, 2);                  // BG2: priority 2
    unpack(menu_file(kTouchCharsFile), kFrameChars, 0x4000);
    palette(menu_file(kTouchPaletteFile), 0, kBgPaletteBytes, kSubBgPalette);
    std::memset(at(kIconChars), 0, (kIconFirstTile + kMgMenuIconSlots * kIconTiles) * kTileBytes);
    for (u32 i = 0; i < 2 * kScreenBytes / 2; ++i) reinterpret_cast<u16*>(at(kIconScreen))[i] = kBlankTile;
    mg_menu_load_group(self);
    unpack(objects_file(), kSubObj, console_room(at(kSubObj)));
    palette(menu_file(kObjectPaletteFile), 0, kObjPaletteBytes, kSubObjPalette);
    mg_menu_scroll_layers(self->scrollX);
}

void mg_menu_layers_on() {
    layer_visibility().engine[0] = 0x11;  // BG0 and the sprites
    layer_visibility().engine[1] = 0x17;  // BG0-2 and the sprites
    io_write(kDispcnt, (reg(kDispcnt) & ~0x1F00u) | 0x11u << 8, 4);
    io_write(kDbDispcnt, (reg(kDbDispcnt) & ~0x1F00u) | 0x17u << 8, 4);
}
