/*
 * Draws text, rounded boxes, dimmed areas and nine-part frames straight into rows of 32-bit
 * pixels, dropping what falls outside the target. menu_canvas_init chooses the font: a theme comes
 * first, then the system font, then the 8 x 8 font, and drawing and measuring test them in that
 * same order so that centred text lines up. System glyphs are rendered by FreeType into one atlas
 * per scale, built under a lock on first use and kept in a static store. Colours are blended by
 * channel_mix, which makes the result opaque.
 */
#include "frontend/menu/menu_canvas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>

#include "frontend/menu/menu_theme.h"
#include "render/picture/picture_geometry.h"

namespace {

const u32* g_test_picture = nullptr;
int g_test_picture_w = 0, g_test_picture_h = 0;
// A flag of its own, because a null picture is a valid override meaning none.
bool g_test_picture_set = false;

// Mixes alpha/255 of a with the rest of b, channel by channel, ignoring the top byte of both.
// alpha must not exceed 255, or 255 - alpha wraps. With 101 over 0 at alpha 128, 12928 / 255 gives
// 50 when cut off and 51 when rounded.
u32 channel_mix(u32 a, u32 b, u32 alpha, bool round) {
    u32 out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        u32 v = (ca * alpha + cb * (255 - alpha) + (round ? 127 : 0)) / 255;
        out |= v << shift;
    }
    return out;
}

// The system font's file: the menu's face, matched by fontconfig to what the
// system has (a sans face is always installed beside the program's packages).
std::string system_font_file() {
    std::string path;
    if (!FcInit()) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Segoe UI:weight=demibold"));
    if (!pattern) return path;
    // Both substitutions must run before the match, which then yields the nearest installed font
    // when the named one is absent.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        // The string belongs to the matched pattern, so it is copied into path before that pattern
        // is destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // Only the file's path is kept: the library's caches go again at once.
    FcFini();
    return path;
}

// Indexed directly by scale 1..8, so entry 0 stays empty. Each atlas points at the pixel vector of
// the same index, so the store must not move.
struct AtlasStore {
    FontAtlas atlas[9];
    std::vector<u32> pixels[9];
    bool built[9] = {};
};
AtlasStore& atlases() {
    static AtlasStore store;
    return store;
}

// Renders characters 32..126 into one row of 95 cells, with a coverage of 0..255 per pixel. A
// missing font or a failed setup step returns early with a.pixels still null, which tells callers
// that there is nothing to draw with.
void build_atlas(int scale, FontAtlas& a, std::vector<u32>& pixels) {
    a.cell_height = 9 * scale + 2;
    a.cell_width = 9 * scale + 10;
    for (int& adv : a.advance) adv = 1;
    static const std::string file = system_font_file();
    if (file.empty()) return;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return;
    }
    // The cell height is the font's whole height (ascent and descent), as a
    // positive font height asks of the desktop's font engine.
    FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_CELL, 0, static_cast<FT_Long>(a.cell_height) << 6, 0, 0};
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return;
    }
    const int row = 95 * a.cell_width;
    pixels.assign(static_cast<std::size_t>(row) * a.cell_height, 0);
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    for (int c = 32; c < 127; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        int advance = static_cast<int>((g->advance.x + 32) >> 6);
        a.advance[c - 32] = std::max(1, advance);
        const FT_Bitmap& bm = g->bitmap;
        const int cell_x = a.cell_width * (c - 32);
        for (unsigned by = 0; by < bm.rows; ++by) {
            // bitmap_top counts upwards from the baseline, so it is subtracted from the baseline's
            // row. Parts outside the cell are cut, or they would land in a neighbouring cell or
            // row.
            int y = ascent - g->bitmap_top + static_cast<int>(by);
            if (y < 0 || y >= a.cell_height) continue;
            for (unsigned bx = 0; bx < bm.width; ++bx) {
                int x = g->bitmap_left + static_cast<int>(bx);
                if (x < 0 || x >= a.cell_width) continue;
                u8 v = bm.buffer[static_cast<std::ptrdiff_t>(by) * bm.pitch + bx];
                pixels[static_cast<std::size_t>(y) * row + cell_x + x] = v;
            }
        }
    }
    // Set once the cells are filled, since a non-null pointer marks the atlas as drawable.
    a.pixels = &pixels;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// A fixed pen moves 6 x scale for each byte, even one without a glyph, which matches the
// length-based result of menu_font_draw_text_clipped. Otherwise the pen follows the font's
// advances and passes over such bytes, as gdi_font_text_width does.
void draw_glyphs(u32* pixels, int width, int height, int stride, int x, int y, const char* text, u32 colour,
                 int scale, bool fixed_pen) {
    const FontAtlas& a = gdi_font_atlas(scale);
    int pen = x;
    const int s = std::clamp(scale, 1, 8);
    for (const char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 126) {
            if (fixed_pen) pen += 6 * s;
            continue;
        }
        if (a.pixels) {
            const int row = 95 * a.cell_width;
            // Two columns beyond the advance are drawn so that an overhanging edge is kept, but
            // none past the cell, where the next character's pixels begin.
            const int cols = std::min(a.advance[c - 32] + 2, a.cell_width);
            for (int gy = 0; gy < a.cell_height; ++gy) {
                int dy = y + gy;
                if (dy < 0 || dy >= height) continue;
                for (int gx = 0; gx < cols; ++gx) {
                    int dx = pen + gx;
                    if (dx < 0 || dx >= width) continue;
                    u32 cov = (*a.pixels)[static_cast<std::size_t>(gy) * row + a.cell_width * (c - 32) + gx] & 0xFF;
                    if (cov == 0) continue;
                    u32& d = pixels[static_cast<std::size_t>(dy) * stride + dx];
                    d = channel_mix(colour, d, cov, false);
                }
            }
        }
        pen += fixed_pen ? 6 * s : a.advance[c - 32];
    }
}

// The pen moves 6 x scale although a glyph is 8 x scale wide, so bits in the last two columns
// reach into the next character's place. Bytes outside 32..126 still move the pen, which agrees
// with the width taken from the length.
void font8_text(const MenuCanvas& c, int x, int y, const char* text, u32 colour, int scale) {
    int pen = x;
    for (const char* p = text; *p; ++p, pen += 6 * scale) {
        int ch = static_cast<unsigned char>(*p);
        if (ch < 32 || ch > 126) continue;
        const u8* rows = c.font8 + (ch - 32) * 8;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) {
                if (!(rows[r] & (0x80 >> b))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        int dx = pen + b * scale + sx, dy = y + r * scale + sy;
                        if (dx >= 0 && dy >= 0 && dx < c.width && dy < c.height)
                            c.pixels[static_cast<std::size_t>(dy) * c.stride + dx] = colour;
                    }
            }
    }
}

// Small letters become capitals and anything outside 32..126 becomes '?', so the result minus 32
// is a cell index of 0..94. Drawing and measuring both go through it.
int theme_char(int ch) {
    if (ch >= 'a' && ch <= 'z') ch -= 32;
    if (ch < 32 || ch > 126) ch = '?';
    return ch;
}

void theme_text(const MenuCanvas& c, int x, int y, const char* text, u32 colour, int scale) {
    const MenuTheme& t = *c.theme;
    const int size = 10 * scale;
    int pen = x;
    for (const char* p = text; *p; ++p) {
        int ch = theme_char(static_cast<unsigned char>(*p));
        int cell = ch - 32;
        // The sheet has 16 cells of 18 x 18 to a row: 'A' is cell 33 and starts at x 18, y 36.
        // Each cell is resampled to 10 x scale pixels; at scale 1, rows 0, 1 and 2 read source
        // rows 0, 1 and 3.
        int cx = (cell % 16) * 18, cy = (cell / 16) * 18;
        for (int r = 0; r < size; ++r) {
            int dy = y + r;
            if (dy < 0 || dy >= c.height) continue;
            int sy = cy + r * 18 / size;
            for (int col = 0; col < size; ++col) {
                int dx = pen + col;
                if (dx < 0 || dx >= c.width) continue;
                int sx = cx + col * 18 / size;
                u32 src = t.font.pixels[static_cast<std::size_t>(sy) * t.font.width + sx];
                // Magenta is the key for the text colour: it takes the caller's RGB and keeps its
                // own alpha. Other pixels keep the sheet's colours.
                if ((src & 0x00FFFFFFu) == 0x00FF00FFu) src = (src & 0xFF000000u) | (colour & 0x00FFFFFFu);
                if ((src >> 24) == 0) continue;
                u32& d = c.pixels[static_cast<std::size_t>(dy) * c.stride + dx];
                d = menu_blend(src, d);
            }
        }
        pen += ch == ' ' ? 5 * scale : scale * t.advance[cell];
    }
}

// Page 0 has a narrow panel on the left, the others a centred one: a canvas 1280 wide gives left
// 42 and width 588, or left 64 and width 1152.
int panel_page_left(int w, int page) { return page == 0 ? w / 30 : (w - w * 90 / 100) / 2; }
int panel_page_width(int w, int page) { return page == 0 ? w * 46 / 100 : w * 90 / 100; }

}  // namespace

// Keeps only the pointer, so the pixels must outlive the canvases that carry them; a canvas takes
// the picture at its next menu_canvas_init.
void menu_picture_set_for_test(const u32* pixels, int width, int height) {
    g_test_picture = pixels;
    g_test_picture_w = width;
    g_test_picture_h = height;
    g_test_picture_set = true;
}

u32 menu_blend(u32 src, u32 dst) {
    u32 a = src >> 24;
    if (a == 0) return dst;
    return channel_mix(src, dst, a, true);
}

// The reference stays valid after the lock is released, because the store is static and a built
// atlas is not written again.
const FontAtlas& gdi_font_atlas(int scale) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    int s = std::clamp(scale, 1, 8);
    AtlasStore& store = atlases();
    if (!store.built[s]) {
        build_atlas(s, store.atlas[s], store.pixels[s]);
        // Marked even when the build found no font, so that the search is not repeated on each
        // call.
        store.built[s] = true;
    }
    return store.atlas[s];
}

void gdi_font_draw_text(u32* pixels, int width, int height, int stride, int x, int y, const char* text, u32 colour,
                        int scale) {
    if (!pixels || !text) return;
    draw_glyphs(pixels, width, height, stride, x, y, text, colour, scale, false);
}

int gdi_font_text_width(const char* text, int scale) {
    const FontAtlas& a = gdi_font_atlas(scale);
    int w = 0;
    for (const char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c >= 32 && c <= 126) w += a.advance[c - 32];
    }
    return w;
}

int menu_font_draw_text(u32* picture, int x, int y, const char* text, u32 colour, int scale) {
    return menu_font_draw_text(picture, PICTURE_STRIDE, x, y, text, colour, scale);
}

int menu_font_draw_text(u32* picture, int stride, int x, int y, const char* text, u32 colour, int scale) {
    return menu_font_draw_text_clipped(picture, picture_width, picture_height, stride, x, y, text, colour, scale);
}

// The width is returned even when nothing can be drawn, so a null picture serves to measure: 5
// characters at scale 2 give 60.
int menu_font_draw_text_clipped(u32* picture, int width, int height, int stride, int x, int y, const char* text,
                                u32 colour, int scale) {
    if (!text) return 0;
    int s = std::clamp(scale, 1, 8);
    if (picture && width > 0 && height > 0 && stride >= width)
        draw_glyphs(picture, width, height, stride, x, y, text, colour, scale, true);
    return 6 * s * static_cast<int>(std::strlen(text));
}

void menu_canvas_init(MenuCanvas& c) {
    c.font8 = kMenuFont8;
    // Without a system font the 8 x 8 font draws the text, rather than none.
    const bool system_font = gdi_font_atlas(1).pixels != nullptr;
    // Both callbacks are set or cleared together, so text is not measured with one font and drawn
    // with another.
    c.text_draw = system_font ? gdi_font_draw_text : nullptr;
    c.text_width = system_font ? gdi_font_text_width : nullptr;
    c.theme = menu_theme_get();
    if (g_test_picture_set) {
        c.picture = g_test_picture;
        c.picture_width = g_test_picture_w;
        c.picture_height = g_test_picture_h;
        return;
    }
    const MenuPicture& p = menu_embedded_picture();
    c.picture = p.pixels.empty() ? nullptr : p.pixels.data();
    c.picture_width = p.width;
    c.picture_height = p.height;
}

void menu_canvas_text(const MenuCanvas& c, int x, int y, const char* text, u32 colour, int scale) {
    if (!c.pixels || !text) return;
    if (c.theme) {
        theme_text(c, x, y, text, colour, scale);
    } else if (c.text_draw) {
        c.text_draw(c.pixels, c.width, c.height, c.stride, x, y, text, colour, scale);
    } else if (c.font8) {
        font8_text(c, x, y, text, colour, scale);
    }
}

// Must test the fonts in the same order as menu_canvas_text and repeat its pen steps, or centred
// text would be off.
int menu_canvas_text_width(const MenuCanvas& c, const char* text, int scale) {
    if (!text) return 0;
    if (c.theme) {
        int w = 0;
        for (const char* p = text; *p; ++p) {
            int ch = theme_char(static_cast<unsigned char>(*p));
            w += ch == ' ' ? 5 * scale : scale * c.theme->advance[ch - 32];
        }
        return w;
    }
    if (c.text_width) return c.text_width(text, scale);
    return 6 * scale * static_cast<int>(std::strlen(text));
}

void menu_canvas_panel(const MenuCanvas& c, int x, int y, int w, int h, int radius, u32 rgb, int alpha) {
    if (!c.pixels || w <= 0 || h <= 0) return;
    // At most half of the shorter side, so the corners cannot overlap: a 40 x 8 box with radius 12
    // uses 4.
    int r = std::min({radius, w / 2, h / 2});
    if (r < 0) r = 0;
    u32 a = static_cast<u32>(std::clamp(alpha, 0, 255));
    for (int py = 0; py < h; ++py) {
        int dy = y + py;
        if (dy < 0 || dy >= c.height) continue;
        for (int px = 0; px < w; ++px) {
            int dx = x + px;
            if (dx < 0 || dx >= c.width) continue;
            // Inside a corner square: within the quarter circle about its centre.
            int cx = px < r ? r : px >= w - r ? w - r - 1 : px;
            int cy = py < r ? r : py >= h - r ? h - r - 1 : py;
            // Only a pixel in a corner square differs from the centre on both axes. With r = 4,
            // (1,1) has 9 + 9 = 18 > 16 and is left out; (2,1) has 4 + 9 = 13 and is drawn.
            if (cx != px && cy != py) {
                int ddx = px - cx, ddy = py - cy;
                if (ddx * ddx + ddy * ddy > r * r) continue;
            }
            u32& d = c.pixels[static_cast<std::size_t>(dy) * c.stride + dx];
            d = channel_mix(rgb, d, a, false);
        }
    }
}

void menu_canvas_dim(const MenuCanvas& c, int x, int y, int w, int h, int alpha) {
    if (!c.pixels) return;
    // The share of the old colour left when mixing towards black: alpha 95 keeps 160, so a channel
    // of 200 becomes 125.
    u32 keep = static_cast<u32>(255 - std::clamp(alpha, 0, 255));
    for (int dy = std::max(0, y); dy < std::min(c.height, y + h); ++dy)
        for (int dx = std::max(0, x); dx < std::min(c.width, x + w); ++dx) {
            u32& d = c.pixels[static_cast<std::size_t>(dy) * c.stride + dx];
            d = channel_mix(d, 0, keep, false);
        }
}

void menu_canvas_frame(const MenuCanvas& c, const u32* picture, int pw, int ph, int x, int y, int w, int h) {
    if (!c.pixels || !picture || pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
    int e = c.theme ? c.theme->border : 3;
    int s = std::max(1, std::min(c.width / 384, c.height / 256));
    int m = std::min({w / 2, h / 2, e * s});
    // Maps a target position to a source one in three parts, so the borders scale evenly while the
    // middle stretches. With e 3, m 6, size 100 and source 24, position 5 reads 2, 50 reads 12 and
    // 94 reads 21.
    auto map = [&](int d, int size, int source) {
        if (d < m) return d * e / std::max(1, m);
        if (d >= size - m) return source - e + (d + m - size) * e / std::max(1, m);
        return e + (source - 2 * e) * (d - m) / std::max(1, size - 2 * m);
    };
    for (int py = 0; py < h; ++py) {
        int dy = y + py;
        if (dy < 0 || dy >= c.height) continue;
        // The clamp keeps the index inside a picture too small for its two borders.
        int sy = std::clamp(map(py, h, ph), 0, ph - 1);
        for (int px = 0; px < w; ++px) {
            int dx = x + px;
            if (dx < 0 || dx >= c.width) continue;
            int sx = std::clamp(map(px, w, pw), 0, pw - 1);
            u32 src = picture[static_cast<std::size_t>(sy) * pw + sx];
            if ((src >> 24) == 0) continue;
            u32& d = c.pixels[static_cast<std::size_t>(dy) * c.stride + dx];
            d = menu_blend(src, d);
        }
    }
}

void menu_canvas_centred(const MenuCanvas& c, int page, int y, const char* text, u32 colour, int scale) {
    int left = panel_page_left(c.width, page), width = panel_page_width(c.width, page);
    int x = left + (width - menu_canvas_text_width(c, text, scale)) / 2;
    // The shadow goes first so that the text covers it.
    if (!c.theme) menu_canvas_text(c, x + scale, y + scale, text, 0xFF101020u, scale);
    menu_canvas_text(c, x, y, text, colour, scale);
}
