/*
 * Turns PNG data into 32-bit pixels for the menu, from files a resource pack names or from bytes
 * the program carries. Both routes end in decode_png, which checks the header before it decodes. A
 * pack's theme is all or nothing: its pictures, font grid and border must pass before
 * menu_theme_get returns a pointer into the one process-wide cache. A failure is cached as well,
 * under the same key.
 */
#include "frontend/menu/menu_theme.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "render/picture/picture_file.h"

namespace {

// The least that holds what decode_png reads itself: 8 signature bytes, a 4-byte chunk length,
// "IHDR" and two 4-byte sides.
constexpr std::size_t kMinPictureBytes = 24;
constexpr std::size_t kMaxPictureBytes = 8u << 20;
constexpr int kMaxSide = 2048;

struct ThemeCache {
    bool have_key = false;
    std::string key;
    bool ok = false;
    MenuTheme theme;
};
ThemeCache& cache() {
    static ThemeCache c;
    return c;
}

u32 be32(const unsigned char* p) {
    return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

bool decode_png(std::string_view bytes, MenuPicture* out) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < kMinPictureBytes || bytes.size() > kMaxPictureBytes) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(b, kSig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    u32 w = be32(b + 16), h = be32(b + 20);
    // Judged from the header, so an oversized picture is turned down before the decoder runs.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    int dw = 0, dh = 0;
    if (!image_decode_memory(b, bytes.size(), &out->pixels, &dw, &dh) || dw != static_cast<int>(w) ||
        dh != static_cast<int>(h)) {
        out->pixels.clear();
        return false;
    }
    out->width = dw;
    out->height = dh;
    return true;
}

}  // namespace

bool menu_theme_load_picture(const std::string& path, MenuPicture* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    std::streamoff size = f.tellg();
    if (size < static_cast<std::streamoff>(kMinPictureBytes) || size > static_cast<std::streamoff>(kMaxPictureBytes))
        return false;
    f.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!f.read(bytes.data(), size)) return false;
    return decode_png(bytes, out);
}

// Scans from the right for the last column with a pixel of non-zero alpha, then scales that width
// to tenths, rounded up, plus one. A full 18 columns give 197 / 18 + 1 = 11, 9 columns give 107 /
// 18 + 1 = 6, and a blank cell gives 1, raised to 3. The font must already be known to be 288 x
// 108 and the cell 0..95.
int menu_theme_cell_advance(const MenuPicture& font, int cell) {
    int cx = (cell % 16) * 18, cy = (cell / 16) * 18;
    int w = 0;
    for (int col = 17; col >= 0 && w == 0; --col)
        for (int r = 0; r < 18; ++r)
            if (font.pixels[static_cast<std::size_t>(cy + r) * font.width + cx + col] >> 24) {
                w = col + 1;
                break;
            }
    int adv = (w * 10 + 17) / 18 + 1;
    return adv < 3 ? 3 : adv;
}

const MenuTheme* menu_theme_get() {
    PackMenuTheme decl;
    if (!respack_menu_theme(&decl)) return nullptr;
    ThemeCache& c = cache();
    std::string key = decl.panel + decl.button + "\n" + decl.selected + "\n" + decl.font;
    if (c.have_key && c.key == key) return c.ok ? &c.theme : nullptr;
    c.have_key = true;
    c.key = key;
    // Stays false until the last check has passed, so an early return below is remembered: later
    // calls with this key return null without reading the files or logging again.
    c.ok = false;
    c.theme = MenuTheme{};
    MenuTheme& t = c.theme;
    if (!menu_theme_load_picture(decl.panel, &t.panel) || !menu_theme_load_picture(decl.button, &t.button) ||
        !menu_theme_load_picture(decl.selected, &t.selected) || !menu_theme_load_picture(decl.font, &t.font) ||
        t.font.width != 288 || t.font.height != 108) {
        std::fprintf(stderr, "[menu-theme] %s: invalid PNG/font grid; using stock menu\n", decl.pack_name.c_str());
        return nullptr;
    }
    t.border = decl.border;
    // Two borders must leave at least one pixel between them: with a border of 8, a side of 16
    // fails and 17 passes.
    for (const MenuPicture* p : {&t.panel, &t.button, &t.selected})
        if (p->width <= 2 * t.border || p->height <= 2 * t.border) {
            std::fprintf(stderr, "[menu-theme] %s: border exceeds image; using stock menu\n", decl.pack_name.c_str());
            return nullptr;
        }
    for (int cell = 0; cell < 96; ++cell) t.advance[cell] = menu_theme_cell_advance(t.font, cell);
    std::fprintf(stderr, "[menu-theme] loaded %s (external menu textures/font)\n", decl.pack_name.c_str());
    c.ok = true;
    return &t;
}

bool menu_picture_decode(std::string_view png, MenuPicture* out) {
    MenuPicture p;
    if (!decode_png(png, &p) || p.width != kMenuPictureWidth || p.height != kMenuPictureHeight) {
        *out = MenuPicture{};
        return false;
    }
    *out = std::move(p);
    return true;
}

const MenuPicture& menu_embedded_picture() {
    // Decoded once, on the first call; a failure is kept too, so its message appears once.
    static const MenuPicture picture = [] {
        MenuPicture p;
        if (!menu_picture_decode(menu_picture_resource(), &p))
            std::fprintf(stderr, "[menu-theme] the embedded menu picture did not decode; the title is drawn as text\n");
        return p;
    }();
    return picture;
}

void menu_theme_reset_for_test() {
    ThemeCache& c = cache();
    c = ThemeCache{};
}
