// The renderer's pixel rules against pixels worked out by hand: trilinear
// filtering on a real level chain, the two shadow passes, and toon and
// highlight shading. The reference rows share the renderer's set-up and pixel
// rules, so these tables are what checks the rules themselves.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "raster_fixture.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"

namespace {

using namespace rtest;

constexpr u32 kDispcnt = 0x04000000, kDisp3dcnt = 0x04000060, kToon = 0x04000380;

// A rectangle of two triangles whose texture coordinates run from (0, 0) at
// the top left to (s, t) at the bottom right, in a repeating texture.
void textured_rect(std::vector<FrameTriangle>& list, float x1, float y1, float s, float t, const u32* pixels,
                   int width, int height, u32 colour = 0xFFFFFFFFu, u8 poly_id = 1, u8 translucent = 0,
                   u8 mode = 0, u8 alpha = 31) {
    const V a{0, 0, 0.5f, colour, 0, 0}, b{x1, 0, 0.5f, colour, s, 0}, c{x1, y1, 0.5f, colour, s, t},
        d{0, y1, 0.5f, colour, 0, t};
    for (FrameTriangle f : {tri(a, b, c, poly_id, translucent, mode, alpha), tri(a, c, d, poly_id, translucent, mode, alpha)}) {
        f.pixels = const_cast<u32*>(pixels);
        f.tex_width = width;
        f.tex_height = height;
        f.wrap = 3;
        list.push_back(f);
    }
}

// ---- Trilinear filtering ----

// An 8 x 8 direct-colour texture, columns 0-3 opaque red and 4-7 opaque blue,
// bound through the geometry engine so that the texture cache builds its
// levels: 4 x 4 (columns 0-1 red, 2-3 blue), 2 x 2 (red, blue) and 1 x 1
// (128, 0, 128).
class Trilinear : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        if (!range_is_mapped(kTexImageWindow, kTexImageWindowSize)) {
            ASSERT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        u16* texels = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(kTexImageWindow));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) texels[y * 8 + x] = x < 4 ? 0x801F : 0xFC00;
        raster_set_texture_filter(2);
        texcache_flush();
        gx_reset();
        const u32 teximage = 3u << 16 | 7u << 26;  // offset 0, 8 x 8, repeat s and t, direct colour
        gx_geometry_command(0x2A, &teximage, 1);
        pixels = gx_state().tex_pixels;
        ASSERT_NE(pixels, nullptr);
        const TexCacheEntry* entry = texcache_find(pixels);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->levels.size(), 3u);
    }
    void TearDown() override {
        gx_reset();
        texcache_flush();
        RasterTest::TearDown();
    }
    const u32* pixels = nullptr;
};

TEST_F(Trilinear, PixelsBlendTheChosenLevelsAsWorkedOutByHand) {
    // A 16 x 16 rectangle; at the centre of column x the base coordinate is
    // s = (x + 0.5) * span / 16. Level = 0.5 log2(texel area / pixel area).
    struct Case {
        const char* name;
        int filter;
        float s_span, t_span;
        int x;
        u32 expect;
    } cases[] = {
        // 2 x 4 texels a pixel: level 1.5, half level 1 and half level 2.
        // Column 0: level 1 texel 0 red; level 2 at u = 0.25 is 3/4 red and
        // 1/4 blue (191, 0, 64); halves: (223, 0, 32).
        {"level 1.5, column 0", 2, 32, 64, 0, 0xFFDF0020u},
        {"level 1.5, column 1", 2, 32, 64, 1, 0xFFDF0020u},
        // Column 2: level 1 blue; level 2 at u = 1.25 is (64, 0, 191).
        {"level 1.5, column 2", 2, 32, 64, 2, 0xFF2000DFu},
        {"level 1.5, column 3", 2, 32, 64, 3, 0xFF2000DFu},
        // 2 texels a pixel each way: level 1 exactly, alone.
        {"level 1, column 1", 2, 32, 32, 1, 0xFFFF0000u},
        {"level 1, column 2", 2, 32, 32, 2, 0xFF0000FFu},
        // 16 texels a pixel: level 4, past the three levels: the last alone.
        {"past the chain", 2, 256, 256, 5, 0xFF800080u},
        // Bilinear on the base at the same place: u = 5, columns 4 and 5.
        {"bilinear, column 2", 1, 32, 64, 2, 0xFF0000FFu},
        {"bilinear, column 1", 1, 32, 64, 1, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster_set_texture_filter(c.filter);
        std::vector<FrameTriangle> list;
        textured_rect(list, 16, 16, c.s_span, c.t_span, pixels, 8, 8);
        picture.assign(kPixels, kGrey);
        draw(list);
        EXPECT_EQ(px(c.x, 4), c.expect) << std::hex << px(c.x, 4);
        EXPECT_EQ(px(c.x, 11), c.expect) << "the other triangle";
    }
}

// ---- Shadow passes ----

class ShadowPasses : public RasterTest {};

TEST_F(ShadowPasses, TheDrawBlendsOverTheMaskedSurfaceAsWorkedOutByHand) {
    Texture opaque(1, 1, 0xFF80FF00u), half(1, 1, 0x80FF0000u), clear(1, 1, 0x00FFFFFFu), grey(1, 1, 0xFFC8C8C8u);
    struct Case {
        const char* name;
        float mask_z;            // the floor lies at 0.5
        u32 colour;              // the draw polygon's vertex colour
        u8 alpha;                // and its polygon alpha
        const Texture* texture;  // null: untextured
        u32 expect;
    } cases[] = {
        // a = (255 x 20 + 127) / 255 = 20; (200 x 20) / 31, (100 x 20) / 31,
        // (50 x 20 + 255 x 11) / 31.
        {"mask behind the floor", 0.6f, 0xFFC86432u, 20, nullptr, 0xFF81407Au},
        {"mask at the floor's depth", 0.5f, 0xFFC86432u, 20, nullptr, 0xFF81407Au},
        {"mask in front of the floor marks nothing", 0.4f, 0xFFC86432u, 20, nullptr, 0xFF0000FFu},
        {"opaque texel, full alpha", 0.6f, 0xFFFFFFFFu, 31, &opaque, 0xFF80FF00u},
        // a = (128 x 31 + 127) / 255 = 16: (255 x 16) / 31, (255 x 15) / 31.
        {"texel alpha 128", 0.6f, 0xFFFFFFFFu, 31, &half, 0xFF83007Bu},
        {"texel alpha 0 draws nothing", 0.6f, 0xFFFFFFFFu, 31, &clear, 0xFF0000FFu},
        // int(128 x 200 / 255 + 0.5) = 100.
        {"vertex colour modulates the texel", 0.6f, 0xFF808080u, 31, &grey, 0xFF646464u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FrameTriangle> list;
        rect(list, 0, 0, 50, 50, 0.5f, 0xFF0000FFu, 9);                  // the floor
        rect(list, 0, 0, 50, 50, c.mask_z, 0xFFFFFFFFu, 0, 1, 3);        // the mask (id 0)
        rect(list, 0, 0, 50, 50, 0.1f, c.colour, 4, 1, 3, c.alpha);      // the draw (id 4)
        if (c.texture) {
            textured(list[4], *c.texture);
            textured(list[5], *c.texture);
        }
        picture.assign(kPixels, kGrey);
        draw(list);
        EXPECT_EQ(px(25, 25), c.expect) << std::hex << px(25, 25);
        EXPECT_EQ(px(10, 40), c.expect) << "the other triangle";
        EXPECT_EQ(buffers().stencil[at(25, 25)], 0) << "no mark outlives the draw";
        EXPECT_EQ(buffers().depth[at(25, 25)], 0.5f) << "the shadow writes no depth";
    }
}

// ---- Toon and highlight shading ----

// Toon entry i: red i, green 31 - i, blue 7 (5-bit), widened.
class ToonShading : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        io_write(kDispcnt, 0x108, 4);
        for (u32 i = 0; i < 32; ++i) io_write(kToon + 2 * i, i | (31 - i) << 5 | 7u << 10, 2);
    }
    void TearDown() override {
        io_write(kDisp3dcnt, 0, 2);
        RasterTest::TearDown();
    }
};

TEST_F(ToonShading, ModeTwoPixelsAsWorkedOutByHand) {
    // The toon index is int(red x 31/255 + 0.5).
    struct Case {
        const char* name;
        bool highlight;
        u32 colour;  // vertex colour; only its red picks the entry
        u32 texel;   // of a 1 x 1 texture
        u32 expect;
    } cases[] = {
        // Toon: the entry replaces the vertex colour, modulated by the texel.
        {"toon, red 0: entry 0", false, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF00FF39u},
        {"toon, red 255: entry 31", false, 0xFFFF0000u, 0xFFFFFFFFu, 0xFFFF0039u},
        {"toon, red 4: entry 0", false, 0xFF04FFFFu, 0xFFFFFFFFu, 0xFF00FF39u},
        {"toon, red 5: entry 1", false, 0xFF050000u, 0xFFFFFFFFu, 0xFF08F739u},
        // Entry 12 (99, 156, 57) times 128/255.
        {"toon, red 100, grey texel", false, 0xFF640000u, 0xFF808080u, 0xFF324E1Du},
        // Highlight: the modulated red stands for every channel, the entry is
        // added and the sum limited to 255.
        {"highlight, red 100", true, 0xFF640000u, 0xFFFFFFFFu, 0xFFC7FF9Du},
        {"highlight, red 0", true, 0xFF00FFFFu, 0xFFFFFFFFu, 0xFF00FF39u},
        // 100 x (255, 0, 128)/255 + (99, 156, 57).
        {"highlight, coloured texel", true, 0xFF640000u, 0xFFFF0080u, 0xFFC79C6Bu},
        // int(200 x 64/255 + 0.5) = 50, entry 24 (198, 57, 57).
        {"highlight, red 200, dark texel", true, 0xFFC80000u, 0xFF404040u, 0xFFF86B6Bu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io_write(kDisp3dcnt, c.highlight ? 2 : 0, 2);
        Texture texture(1, 1, c.texel);
        std::vector<FrameTriangle> list;
        rect(list, 0, 0, 40, 40, 0.5f, c.colour, 1, 0, 2);
        for (FrameTriangle& f : list) textured(f, texture);
        picture.assign(kPixels, kGrey);
        draw(list);
        EXPECT_EQ(px(20, 10), c.expect) << std::hex << px(20, 10);
        EXPECT_EQ(px(10, 30), c.expect) << "the other triangle";
    }
}

}  // namespace
