// The menu theme's pictures: the first byte picks which of the theme's four
// pictures (panel, button, selected, font, by its value modulo 4) the rest of
// the input is; the other three are good pictures. The theme is loaded as a
// resource pack declares it; an accepted theme has a 288 x 108 font and every
// advance within 3..11.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/menu/menu_theme.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/minimap_art_fixture.h"

namespace {

PackMenuTheme g_declaration;

std::vector<unsigned char> png(int w, int h, u32 argb) {
    return minimap_png_bytes(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
}

}  // namespace

// The resource packs' declaration, as this harness makes it.
bool respack_menu_theme(PackMenuTheme* out) {
    *out = g_declaration;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::string dir = fuzz_scratch() + "/theme";
    static const std::vector<unsigned char> good[4] = {png(20, 20, 0xFF202020u), png(20, 20, 0xFF404040u),
                                                       png(20, 20, 0xFF606060u), png(288, 108, 0x80FF00FFu)};
    static const char* const kNames[4] = {"panel.png", "button.png", "selected.png", "font.png"};
    const int which = data[0] % 4;
    for (int i = 0; i < 4; ++i) {
        const std::string path = dir + "/" + kNames[i];
        if (i == which) fuzz_write(path, data + 1, size - 1);
        else fuzz_write(path, good[i].data(), good[i].size());
    }
    g_declaration = {"FuzzPack", dir + "/panel.png", dir + "/button.png", dir + "/selected.png", dir + "/font.png", 4};
    menu_theme_reset_for_test();
    if (const MenuTheme* t = menu_theme_get()) {
        if (t->font.width != 288 || t->font.height != 108) fuzz_finding("a theme font of another size");
        for (int a : t->advance)
            if (a < 3 || a > 11) fuzz_finding("an advance outside 3..11");
    }
    return 0;
}
