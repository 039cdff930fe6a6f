// The menu's drawing primitives and fonts, and the theme's checks.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_theme.h"
#include "mods/packs/respack.h"
#include "render/picture/picture_file.h"
#include "tests/support/run_vornax.h"

namespace {

// Draws into small in-memory pictures and compares pixels, widths and log text with values worked
// out by hand, then loads themes and pictures from files the tests write themselves. Canvas owns
// the pixels and hands the drawing code a raw pointer to them, so a copy would still draw into the
// original's buffer. Left as constructed it draws text with the 8 x 8 font; menu_canvas_init
// switches it to the system font, and a theme pointer to the theme's cells. The theme cache and
// pack registry outlive a test, so the theme cases reset both around each one.
struct Canvas {
    std::vector<u32> pixels;
    MenuCanvas c{};
    Canvas(int w, int h, u32 fill = 0xFF000000u) : pixels(static_cast<std::size_t>(w) * h, fill) {
        c.pixels = pixels.data();
        c.width = w;
        c.height = h;
        c.stride = w;
        c.font8 = kMenuFont8;
    }
    u32 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * c.width + x]; }
    std::vector<u32> rows(int y0, int y1) const {
        return {pixels.begin() + static_cast<std::ptrdiff_t>(y0) * c.width,
                pixels.begin() + static_cast<std::ptrdiff_t>(y1) * c.width};
    }
};

TEST(MenuBlend, Cases) {
    // Source alpha 0 leaves the destination as it was, whatever the source colour holds.
    EXPECT_EQ(menu_blend(0x00ABCDEFu, 0xFF123456u), 0xFF123456u);
    // Alpha 0x80 is 128: (255 x 128 + 0 x 127) / 255 = 128 = 0x80 per channel, while the result's
    // own alpha stays 0xFF.
    EXPECT_EQ(menu_blend(0x80FFFFFFu, 0xFF000000u), 0xFF808080u);
    EXPECT_EQ(menu_blend(0xFF123456u, 0xFF000000u), 0xFF123456u);
}

TEST(MenuFonts, TheSystemFontIsProportional) {
    const FontAtlas& atlas = gdi_font_atlas(2);
    ASSERT_NE(atlas.pixels, nullptr) << "no system font was found";
    EXPECT_EQ(atlas.cell_height, 20);
    EXPECT_EQ(atlas.cell_width, 28);
    // Both strings have six letters, so a fixed-width font would give equal widths here.
    EXPECT_LT(gdi_font_text_width("iiiiii", 2), gdi_font_text_width("WWWWWW", 2));
    EXPECT_EQ(&gdi_font_atlas(0), &gdi_font_atlas(1)) << "scales below 1 are clamped";
    // Comparing addresses shows that scale 12 shares scale 8's atlas rather than building an equal
    // one.
    EXPECT_EQ(&gdi_font_atlas(12), &gdi_font_atlas(8));
}

TEST(MenuFonts, TheFixedPenDrawsTheSameGlyphs) {
    std::vector<u32> picture(1368 * 768, 0xFF000000u);
    // The result is the width: three characters of 6 units at scale 2 give 36. The control byte
    // \x01 advances the pen like a letter.
    EXPECT_EQ(menu_font_draw_text(picture.data(), 10, 10, "iW\x01", 0xFFFFFFFFu, 2), 6 * 2 * 3);
    // With no picture the width is still counted: 4 characters x 6 x 3 = 72.
    EXPECT_EQ(menu_font_draw_text(nullptr, 0, 0, "abcd", 0xFFFFFFFFu, 3), 72);
    bool drawn = false;
    for (u32 p : picture) drawn = drawn || p != 0xFF000000u;
    EXPECT_TRUE(drawn);
}

TEST(MenuFonts, SAndFiveDifferInBothFonts) {
    Canvas s(40, 30), five(40, 30);
    menu_canvas_init(s.c);
    menu_canvas_init(five.c);
    // Drops any theme the init may have set, since a theme's font would take the place of the
    // system font under test.
    s.c.theme = five.c.theme = nullptr;
    menu_canvas_text(s.c, 2, 2, "S", 0xFFFFFFFFu, 2);
    menu_canvas_text(five.c, 2, 2, "5", 0xFFFFFFFFu, 2);
    EXPECT_NE(s.pixels, five.pixels) << "system font";
    // These two skip menu_canvas_init on purpose, which keeps them on the 8 x 8 font.
    Canvas s8(40, 30), five8(40, 30);
    menu_canvas_text(s8.c, 2, 2, "S", 0xFFFFFFFFu, 2);
    menu_canvas_text(five8.c, 2, 2, "5", 0xFFFFFFFFu, 2);
    EXPECT_NE(s8.pixels, five8.pixels) << "8 x 8 font";
    // The 8 x 8 font fills whole squares with the colour, no blending.
    for (u32 p : s8.pixels) EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu);
    EXPECT_EQ(menu_canvas_text_width(s8.c, "abc", 2), 36);
}

TEST(MenuPanel, TheRadiusIsCutToTheBox) {
    Canvas a(40, 40), b(40, 40);
    // The box is 10 wide, so a radius of 12 is cut to 5, half the shorter side, and must match the
    // second panel pixel for pixel. The colour carries no alpha; the last argument does.
    menu_canvas_panel(a.c, 5, 5, 10, 20, 12, 0xFFFFFFu, 255);
    menu_canvas_panel(b.c, 5, 5, 10, 20, 5, 0xFFFFFFu, 255);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.at(5, 5), 0xFF000000u) << "the corner is round";
    EXPECT_EQ(a.at(10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(a.at(4, 15), 0xFF000000u);
    // Half alpha, truncating: (255 x 128 + 0) / 255 = 128.
    Canvas h(4, 4);
    menu_canvas_panel(h.c, 0, 0, 4, 4, 0, 0xFFFFFFu, 128);
    EXPECT_EQ(h.at(1, 1), 0xFF808080u);
    // Dims the grey left by the panel above: 128 x (255 - 128) / 255 = 63.75, cut to 63 = 0x3F.
    menu_canvas_dim(h.c, 0, 0, 4, 4, 128);
    EXPECT_EQ(h.at(1, 1), 0xFF3F3F3Fu);
}

// A theme font picture of 18 x 18 cells; `fill` sets the rightmost column
// of a cell's glyph (-1 for an empty cell).
MenuPicture font_picture(int cell, int rightmost) {
    MenuPicture p;
    p.width = 288;
    p.height = 108;
    p.pixels.assign(288 * 108, 0);
    // Sixteen cells to a row: cell 33 is column 1 of row 2, so its corner is at (18, 36).
    int cx = (cell % 16) * 18, cy = (cell / 16) * 18;
    // With rightmost at -1 the loop never runs and the cell stays fully transparent.
    for (int x = 0; x <= rightmost; ++x)
        for (int y = 2; y < 16; ++y) p.pixels[static_cast<std::size_t>(cy + y) * 288 + cx + x] = 0xFFFF00FFu;
    return p;
}

TEST(MenuTheme, CellAdvances) {
    // An empty cell still advances by 3.
    EXPECT_EQ(menu_theme_cell_advance(font_picture(33, -1), 33), 3);
    // The glyph's width is scaled from 18 to 10 units, rounded up, plus 1 for the gap: 18 columns
    // give (180 + 17) / 18 + 1 = 11, and the 9 columns below give 107 / 18 + 1 = 6.
    EXPECT_EQ(menu_theme_cell_advance(font_picture(33, 17), 33), 11);
    EXPECT_EQ(menu_theme_cell_advance(font_picture(33, 8), 33), (9 * 10 + 17) / 18 + 1);
}

TEST(MenuTheme, LowerCaseIsDrawnFromTheUpperCaseCellInTheTextColour) {
    static MenuTheme theme;
    // Cells are indexed by character code less 32, so 'A' (65) is cell 33.
    theme.font = font_picture('A' - 32, 9);
    for (int& a : theme.advance) a = 3;
    Canvas upper(40, 30), lower(40, 30);
    upper.c.theme = lower.c.theme = &theme;
    menu_canvas_text(upper.c, 0, 0, "A", 0xFF00FF00u, 2);
    menu_canvas_text(lower.c, 0, 0, "a", 0xFF00FF00u, 2);
    EXPECT_EQ(upper.pixels, lower.pixels);
    EXPECT_EQ(upper.at(1, 5), 0xFF00FF00u) << "magenta takes the text colour";
    // Each letter takes its advance of 3, but the space takes 5 although its table entry is also
    // 3: 6 + 10 + 6 = 22 at scale 2.
    EXPECT_EQ(menu_canvas_text_width(upper.c, "a b", 2), 3 * 2 + 5 * 2 + 3 * 2);
}

std::string png_bytes(int w, int h, u32 argb) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // The writer wants the bytes in the order R, G, B, A, so the packed ARGB value is taken
        // apart by shifts, which do not depend on the machine's byte order.
        rgba[i] = static_cast<unsigned char>(argb >> 16);
        rgba[i + 1] = static_cast<unsigned char>(argb >> 8);
        rgba[i + 2] = static_cast<unsigned char>(argb);
        rgba[i + 3] = static_cast<unsigned char>(argb >> 24);
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // Appends rather than assigns, so the result is right however many pieces the writer
            // delivers.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

}  // namespace

namespace {

// The theme cases declare their theme in a resource pack of their own,
// "TestPack", loaded into the packs' registry as the scan loads it.
class ThemeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        respack_registry_clear();
        menu_theme_reset_for_test();
    }
    void TearDown() override {
        respack_registry_clear();
        menu_theme_reset_for_test();
    }
    // Writes a whole pack and registers it, but does not load the theme; that happens at the next
    // menu_theme_get. The parameters let a test spoil one property at a time.
    void declare(int button_side, int font_w, int font_h, int border, const std::string& button = "button.png") {
        dir_.write("TestPack/panel.png", png_bytes(64, 64, 0xFF202020u));
        dir_.write("TestPack/" + button, png_bytes(button_side, button_side, 0xFF404040u));
        dir_.write("TestPack/selected.png", png_bytes(64, 64, 0xFF606060u));
        // Fully transparent, so every cell counts as empty and each advance comes out as 3.
        dir_.write("TestPack/font.png", png_bytes(font_w, font_h, 0x00000000u));
        dir_.write("TestPack/pack.lua", "vornax.menu_theme { panel = 'panel.png', button = '" + button +
                                            "', selected = 'selected.png', font = 'font.png', border = " +
                                            std::to_string(border) + " }\n");
        respack_registry_clear();
        std::string error;
        // A failed ASSERT returns from declare only; the calling test carries on.
        ASSERT_TRUE(respack_load(dir_.file("TestPack"), &error)) << error;
        PackMenuTheme declared;
        ASSERT_TRUE(respack_menu_theme(&declared));
        ASSERT_EQ(declared.pack_name, "TestPack");
    }
    TempDir dir_;
};

TEST_F(ThemeFiles, AGoodThemeLoadsOnce) {
    declare(64, 288, 108, 16);
    ::testing::internal::CaptureStderr();
    const MenuTheme* t = menu_theme_get();
    EXPECT_NE(menu_theme_get(), nullptr);
    // The capture ends before the ASSERT below, which could otherwise leave the test with stderr
    // still redirected.
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(t, nullptr) << err;
    EXPECT_EQ(t->border, 16);
    EXPECT_EQ(t->advance[10], 3);
    // The exact match also proves the single load: a second one would have logged a second line.
    EXPECT_EQ(err, "[menu-theme] loaded TestPack (external menu textures/font)\n");
}

TEST_F(ThemeFiles, BadThemesFallBackToTheStockMenuAndAreNotRetried) {
    // A height of 109 is one row more than the 6 rows of 18 the font grid needs.
    declare(64, 288, 109, 16);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(menu_theme_get(), nullptr);
    // The remembered failure must stay silent, or the exact comparison below would see the message
    // twice.
    EXPECT_EQ(menu_theme_get(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[menu-theme] TestPack: invalid PNG/font grid; using stock menu\n");

    declare(32, 288, 108, 16, "button-32.png");  // 32 is not more than twice the border
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(menu_theme_get(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[menu-theme] TestPack: border exceeds image; using stock menu\n");

    declare(64, 288, 108, 16);
    // Spoils the button after the pack was accepted: the signature is right but nothing behind it
    // decodes, so only the real decoding can refuse it.
    dir_.write("TestPack/button.png", "\x89PNG\r\n\x1a\n not really a picture, but long enough");
    // This declaration uses the same file names as the first one in this test, so the remembered
    // result is dropped explicitly to force a new load.
    menu_theme_reset_for_test();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(menu_theme_get(), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("invalid PNG/font grid"), std::string::npos);
}

TEST(MenuThemePictures, FileLimits) {
    TempDir dir;
    MenuPicture p;
    dir.write("tiny.png", "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(menu_theme_load_picture(dir.file("tiny.png"), &p));
    // 2049 is one pixel past the largest accepted width; 2048 below still loads.
    dir.write("big.png", png_bytes(2049, 1, 0xFFFFFFFFu));
    EXPECT_FALSE(menu_theme_load_picture(dir.file("big.png"), &p));
    dir.write("ok.png", png_bytes(2048, 1, 0xFF112233u));
    ASSERT_TRUE(menu_theme_load_picture(dir.file("ok.png"), &p));
    EXPECT_EQ(p.width, 2048);
    // Three different channel values would show red and blue being swapped on the way through the
    // file.
    EXPECT_EQ(p.pixels[5], 0xFF112233u);
    EXPECT_FALSE(menu_theme_load_picture(dir.file("missing.png"), &p));
    // A data chunk claiming 2 GB in a small file: refused from its chunk list,
    // before the decoder allocates for it.
    std::string claim = png_bytes(16, 16, 0xFF112233u);
    // The signature (8 bytes) and the header chunk (25) end at byte 33, where the data chunk's
    // big-endian length begins. The loop writes 7F FF FF F0 over it.
    for (int i = 0; i < 4; ++i) claim[33 + i] = static_cast<char>(0x7FFFFFF0u >> (24 - 8 * i));
    dir.write("claim.png", claim);
    // Clears the record so that the limit below measures this load alone.
    picture_reset_largest_allocation();
    EXPECT_FALSE(menu_theme_load_picture(dir.file("claim.png"), &p));
    EXPECT_LT(picture_largest_allocation(), std::size_t{64 << 10});
}

// The picture the program carries: a 1536 x 1024 PNG whose alpha the drawing
// keeps (transparent, soft and opaque pixels), decoded once and handed to
// every canvas; a PNG of another size, or bytes that do not decode, give no
// picture.
TEST(MenuEmbeddedPicture, TheProgramCarriesTheLogoWithItsAlpha) {
    const std::string_view png = menu_picture_resource();
    // Guards the substr below, which throws when it starts past the end.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const MenuPicture& p = menu_embedded_picture();
    ASSERT_EQ(p.width, 1536);
    ASSERT_EQ(p.height, 1024);
    ASSERT_EQ(p.pixels.size(), 1536u * 1024u);
    long transparent = 0, soft = 0, opaque = 0;
    for (u32 px : p.pixels) {
        const u32 a = px >> 24;
        // Each comparison adds 0 or 1. The three ranges, 0, 1 to 240 and 241 to 255, count every
        // pixel exactly once.
        transparent += a == 0;
        soft += a > 0 && a <= 240;
        opaque += a > 240;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(soft, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(&menu_embedded_picture(), &p) << "decoded once";
    MenuCanvas c{};
    menu_canvas_init(c);
    // The canvas points at the shared pixels instead of holding a copy.
    EXPECT_EQ(c.picture, p.pixels.data());
    EXPECT_EQ(c.picture_width, 1536);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case refused[] = {
        {"another size", png_bytes(1536, 1023, 0x80FFFFFFu)},
        {"not a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(64, 'x')},
        {"nothing", ""},
    };
    for (const Case& r : refused) {
        MenuPicture out;
        // A width set beforehand shows that a refusal clears the output rather than leaving it
        // untouched.
        out.width = 7;
        EXPECT_FALSE(menu_picture_decode(r.bytes, &out)) << r.what;
        EXPECT_TRUE(out.pixels.empty()) << r.what;
        EXPECT_EQ(out.width, 0) << r.what;
    }
    MenuPicture out;
    EXPECT_TRUE(menu_picture_decode(png_bytes(1536, 1024, 0x80FFFFFFu), &out));
    // The colour stays full white beside alpha 0x80, so decoding does not multiply it by the
    // alpha.
    EXPECT_EQ(out.pixels[0], 0x80FFFFFFu);
}

}  // namespace
