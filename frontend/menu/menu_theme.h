// The menu's look beside the built-in drawing: the menu picture embedded in
// the program (the main menu's logo) and a menu theme that an enabled resource
// pack declares (three frame pictures and a bitmap font), validated and kept
// until the declaration changes.
//
// Start: both are loaded on first use. Stop: none. State: the cached theme,
// its key and the decoded picture, process statics, main thread only. No
// registers are hooked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosting/types.h"
#include "mods/packs/respack.h"

struct MenuPicture {
    std::vector<u32> pixels;  // 0xAARRGGBB
    int width = 0;
    int height = 0;
};

struct MenuTheme {
    MenuPicture panel, button, selected;
    MenuPicture font;  // 288 x 108: 16 x 6 cells of 18 x 18 for characters 32..127
    int border = 0;
    int advance[96] = {};  // tenths of a glyph's drawn size
};

// What a resource pack declares for the menu (PackMenuTheme: the pack's name,
// four picture paths and a border width) comes from respack_menu_theme, false
// when no enabled pack declares a theme.

// The current theme, or null (the stock menu).
const MenuTheme* menu_theme_get();
// Loads one theme picture: 24 bytes to 8 MiB, a PNG with an IHDR of 1..2048 x
// 1..2048, decoded to 32-bit pixels; false when any check fails.
bool menu_theme_load_picture(const std::string& path, MenuPicture* out);
// The advance of a font cell from its pixels (18 x 18 at column, row).
int menu_theme_cell_advance(const MenuPicture& font, int cell);

// The embedded menu picture, decoded once (null pixels when it does not
// decode: the main menu then draws its title as text).
const MenuPicture& menu_embedded_picture();
// The embedded picture's PNG bytes, as the program carries them.
std::string_view menu_picture_resource();
// Decodes a menu picture's PNG: 1536 x 1024 pixels, else false.
bool menu_picture_decode(std::string_view png, MenuPicture* out);
constexpr int kMenuPictureWidth = 1536, kMenuPictureHeight = 1024;
// Test hook: forgets the cached theme and its key.
void menu_theme_reset_for_test();
