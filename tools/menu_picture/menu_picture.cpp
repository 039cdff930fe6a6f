// Draws the main menu's logo, the picture the program carries as its menu
// picture: 1536 x 1024 RGBA, the title "PELLO QUEST" in the four title
// colours with "VORNAX CO-OP" under it on a rounded plate whose rim is soft,
// over a faint shadow, the rest transparent. Written as a PNG, and as the
// program's unit that carries those PNG bytes (menu_picture_resource()).
//
//   vornax_menu_picture <out.png> <out.cpp>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_theme.h"

namespace {

constexpr int kWidth = kMenuPictureWidth, kHeight = kMenuPictureHeight;

struct Rgba {
    float r, g, b, a;  // straight colour 0..1, alpha 0..1
};

std::vector<Rgba> g_pixels(static_cast<std::size_t>(kWidth) * kHeight, Rgba{0, 0, 0, 0});

// Paints `c` over pixel (x, y) with coverage `cover` (source-over).
void paint(int x, int y, Rgba c, float cover) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || cover <= 0) return;
    Rgba& d = g_pixels[static_cast<std::size_t>(y) * kWidth + x];
    const float sa = c.a * std::min(cover, 1.0f);
    const float out = sa + d.a * (1 - sa);
    if (out <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / out;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / out;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / out;
    d.a = out;
}

// Signed distance from a point to a rounded rectangle (negative inside).
float rounded_box_distance(float px, float py, float cx, float cy, float hw, float hh, float radius) {
    const float qx = std::fabs(px - cx) - (hw - radius), qy = std::fabs(py - cy) - (hh - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A rounded plate with a soft rim `soft` pixels wide, its colour running
// from `top` to `foot`.
void plate(float cx, float cy, float hw, float hh, float radius, float soft, Rgba top, Rgba foot) {
    for (int y = static_cast<int>(cy - hh - soft); y <= static_cast<int>(cy + hh + soft); ++y)
        for (int x = static_cast<int>(cx - hw - soft); x <= static_cast<int>(cx + hw + soft); ++x) {
            const float d = rounded_box_distance(x + 0.5f, y + 0.5f, cx, cy, hw, hh, radius);
            const float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
            const float t = std::clamp((y - (cy - hh)) / (2 * hh), 0.0f, 1.0f);
            Rgba c{top.r + (foot.r - top.r) * t, top.g + (foot.g - top.g) * t, top.b + (foot.b - top.b) * t,
                   top.a + (foot.a - top.a) * t};
            paint(x, y, c, cover);
        }
}

Rgba rgb(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

// One line of the 8 x 8 font, each font pixel a cell x cell square with
// anti-aliased edges and a dark outline; centred on x, top at y.
void text_line(const char* text, int centre_x, int top, int cell, const unsigned* colours, int colour_count,
               int first_colour) {
    const int length = static_cast<int>(std::strlen(text));
    const int pitch = 6 * cell;
    int x0 = centre_x - (length * pitch - cell) / 2;
    // All the outlines first, then the faces over them, so that the pixels of
    // a letter join.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < length; ++i) {
            const int c = static_cast<unsigned char>(text[i]);
            if (c < 32 || c > 126) continue;
            const Rgba colour = pass == 0 ? rgb(0x1A1030) : rgb(colours[(i + first_colour) % colour_count]);
            const float half = pass == 0 ? cell * 0.5f + cell * 0.18f : cell * 0.5f + 1.0f;
            for (int row = 0; row < 8; ++row) {
                const u8 bits = kMenuFont8[(c - 32) * 8 + row];
                for (int col = 0; col < 8; ++col) {
                    if (!(bits & (0x80 >> col))) continue;
                    const float cx = x0 + i * pitch + col * cell + cell / 2.0f, cy = top + row * cell + cell / 2.0f;
                    for (int y = static_cast<int>(cy - half - 2); y <= static_cast<int>(cy + half + 2); ++y)
                        for (int x = static_cast<int>(cx - half - 2); x <= static_cast<int>(cx + half + 2); ++x) {
                            const float d = rounded_box_distance(x + 0.5f, y + 0.5f, cx, cy, half, half, cell * 0.12f);
                            paint(x, y, colour, std::clamp(0.5f - d, 0.0f, 1.0f));
                        }
                }
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vornax_menu_picture <out.png> <out.cpp>\n");
        return 2;
    }
    // A faint shadow under the plate, then the plate with its soft rim.
    plate(kWidth / 2.0f + 18, kHeight / 2.0f + 26, 700, 380, 120, 60, rgb(0x000000, 0.45f), rgb(0x000000, 0.45f));
    plate(kWidth / 2.0f, kHeight / 2.0f, 700, 380, 110, 6, rgb(0x2B3F6B), rgb(0x101724));
    plate(kWidth / 2.0f, kHeight / 2.0f, 676, 356, 92, 3, rgb(0x3C5A94, 0.55f), rgb(0x14203A, 0.55f));
    static const unsigned kTitle[4] = {0xF34B46, 0x62CAFF, 0xFFDC47, 0x70DF6B};
    static const unsigned kWhite[1] = {0xFFFFFF};
    text_line("PELLO", kWidth / 2, 250, 22, kTitle, 4, 0);
    text_line("QUEST", kWidth / 2, 450, 22, kTitle, 4, 6);
    text_line("VORNAX CO-OP", kWidth / 2, 680, 12, kWhite, 1, 0);

    std::vector<unsigned char> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < g_pixels.size(); ++i) {
        const Rgba& p = g_pixels[i];
        out[i * 4 + 0] = static_cast<unsigned char>(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255));
        out[i * 4 + 1] = static_cast<unsigned char>(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255));
        out[i * 4 + 2] = static_cast<unsigned char>(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255));
        out[i * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255));
    }
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(out.data(), kWidth * 4, kWidth, kHeight, 4, &length);
    if (!png || length <= 0) {
        std::fprintf(stderr, "vornax_menu_picture: the picture did not encode\n");
        return 2;
    }
    bool ok = false;
    if (FILE* f = std::fopen(argv[1], "wb")) {
        ok = std::fwrite(png, 1, static_cast<std::size_t>(length), f) == static_cast<std::size_t>(length);
        ok = std::fclose(f) == 0 && ok;
    }
    // The unit holds the bytes themselves, so that a compiler cache sees the
    // picture change.
    if (FILE* f = ok ? std::fopen(argv[2], "w") : nullptr) {
        std::fprintf(f, "// The menu picture the program carries (drawn by tools/menu_picture; generated).\n"
                        "#include \"frontend/menu/menu_theme.h\"\n\nnamespace {\nconst unsigned char kPng[%d] = {", length);
        for (int i = 0; i < length; ++i) std::fprintf(f, "%s%u,", i % 24 == 0 ? "\n" : "", png[i]);
        std::fprintf(f, "\n};\n}  // namespace\n\nstd::string_view menu_picture_resource() {\n"
                        "    return {reinterpret_cast<const char*>(kPng), sizeof kPng};\n}\n");
        ok = std::fclose(f) == 0;
    } else {
        ok = false;
    }
    STBIW_FREE(png);
    if (!ok) {
        std::fprintf(stderr, "vornax_menu_picture: could not write %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    return 0;
}
