// The boot scene's pictures: the start-up picture on the main screen's BG0
// and the sub screen's BG2, the erase dialog's graphics on the sub screen's
// BG1, and the dialog's two buttons, repainted in the palette of their state.
// The picture, the dialog's characters files and the button rectangles are the
// game's data, read by key; a damaged part is refused with one line and leaves
// its destination as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/scenes_services.h"
#include "src/twod/data_decode.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/twod/vram_banks.h"

namespace {

constexpr u32 kMainBgPalette = 0x05000000, kSubBgPalette = 0x05000400;
constexpr u32 kPictureColoursAt = 448, kPictureColourBytes = 64, kBackdropBytes = 2;
constexpr u32 kDialogPaletteFile = 38919, kDialogPaletteBytes = 448;
constexpr u32 kDialogMapFile = 557, kDialogSecondMapFile = 38915, kSecondMapAt = 2048;
constexpr u32 kMapColumns = 32, kMapEntries = 1024;
constexpr u32 kButtonColumns = 16, kButtonRows = 4;
constexpr u16 kSelectedPalette = 2, kOtherPalette = 1;
constexpr u16 kTileBits = 0x3FF;

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

}  // namespace

BootPicture boot_startup_picture() {
    const DataTable<const u8> characters = data_table<const u8>("boot.picture.characters");
    const DataTable<const u8> palette = data_table<const u8>("boot.picture.palette");
    const DataTable<const u8> main_map = data_table<const u8>("boot.picture.main_map");
    const DataTable<const u8> sub_map = data_table<const u8>("boot.picture.sub_map");
    return {characters.rows, characters.count, palette.rows, palette.count,
            main_map.rows,   main_map.count,   sub_map.rows, sub_map.count};
}

void boot_startup_picture_load() {
    const BootPicture picture = boot_startup_picture();
    if (!picture.characters && !picture.palette && !picture.mainMap && !picture.subMap) return;
    if (!picture.palette || picture.paletteSize < kPictureColourBytes) {
        std::fprintf(stderr, "[boot] the start-up picture's palette holds fewer than %u bytes; not shown\n",
                     kPictureColourBytes);
        return;
    }
    constexpr const char* kCharacters = "the start-up picture's characters";
    const bool characters =
        decode_game_data(kCharacters, picture.characters, picture.charactersSize, G2::GetBG0CharPtr());
    std::memcpy(at(kMainBgPalette + kPictureColoursAt), picture.palette, kPictureColourBytes);
    decode_game_data("the start-up picture's main map", picture.mainMap, picture.mainMapSize, G2::GetBG0ScrPtr());
    if (characters) decode_game_data(kCharacters, picture.characters, picture.charactersSize, G2S::GetBG2CharPtr());
    std::memcpy(at(kSubBgPalette), picture.palette, kBackdropBytes);
    std::memcpy(at(kSubBgPalette + kPictureColoursAt), picture.palette, kPictureColourBytes);
    decode_game_data("the start-up picture's sub map", picture.subMap, picture.subMapSize, G2S::GetBG2ScrPtr());
}

void boot_dialog_graphics_load() {
    const DataTable<const u16> files = data_table<const u16>("boot.dialog.characters_files");
    const u8 language = GetLanguage();
    if (const u32 characters = language < files.count ? files[language] : 0)
        LoadFileAndUncompress(characters, at(G2S::GetBG1CharPtr()));
    LoadFileHead(kDialogPaletteFile, at(kSubBgPalette), kDialogPaletteBytes);
    const u32 map = G2S::GetBG1ScrPtr();
    LoadFileAndUncompress(kDialogMapFile, at(map));
    LoadFileAndUncompress(kDialogSecondMapFile, at(map + kSecondMapAt));
}

// The selected button in palette 2 unless it is lit, every other one in
// palette 1; an entry keeps its tile number only.
void boot_dialog_buttons(int selected, int lit) {
    const u32* origins = data_binding<const u32>("boot.dialog.button_origins");
    if (!origins) return;
    for (int button = 0; button < 2; ++button) {
        const u32 origin = origins[button];
        if (origin % kMapColumns + kButtonColumns > kMapColumns || origin + (kButtonRows - 1) * kMapColumns +
                                                                        kButtonColumns > kMapEntries) {
            static bool told = false;
            if (!told)
                std::fprintf(stderr, "[boot] a dialog button's rectangle at map entry %u leaves the map; not painted\n",
                             origin);
            told = true;
            continue;
        }
        const u16 palette = button == selected && lit < 0 ? kSelectedPalette : kOtherPalette;
        u16* map = reinterpret_cast<u16*>(at(G2S::GetBG1ScrPtr()));
        for (u32 row = 0; row < kButtonRows; ++row)
            for (u32 column = 0; column < kButtonColumns; ++column) {
                u16& entry = map[origin + row * kMapColumns + column];
                entry = static_cast<u16>((entry & kTileBits) | (palette << 12));
            }
    }
}
