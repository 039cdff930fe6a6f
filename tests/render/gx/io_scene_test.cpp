// A two-triangle textured scene written as the game writes it: command words
// stored through io_write to the geometry FIFO and to the command ports, then
// the frame's FrameTriangle list checked field by field.
#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

constexpr u32 kFifo = 0x04000400;
u32 port(u32 opcode) { return 0x04000400 + 4 * opcode; }
void store(u32 address, u32 value) { io_write(address, value, 4); }

class GxIoScene : public GxTest {
protected:
    void SetUp() override {
        clear_texture_memory();
        texcache_flush();
        GxTest::SetUp();
    }
    // Whether the register layer hands geometry stores on to the engine: one
    // FIFO word and one port store each reach it once.
    bool routed() {
        const GxIntakeCounters before = gx_intake_counters();
        store(kFifo, 0);
        store(port(0x15), 0);
        const GxIntakeCounters after = gx_intake_counters();
        return after.fifo_words == before.fifo_words + 1 && after.port_writes == before.port_writes + 1;
    }
};

// Expected screen position of a clip-space point in the viewport.
struct Viewport {
    float x, y, w, h;
    float sx(float cx) const { return (cx + 1.0f) * 0.5f * w + x; }
    float sy(float cy) const { return (1.0f - (cy + 1.0f) * 0.5f) * h + y; }
};

TEST_F(GxIoScene, TwoTexturedTrianglesFromRegisterStores) {
    ASSERT_TRUE(routed()) << "io_write no longer hands geometry stores to the engine";

    // Texture A: 8 x 8 direct colour at 0x1000, texel 0 red, texel 1 opaque white.
    u8* image = texture_image();
    image[0x1000] = 0x1F;
    image[0x1001] = 0x80;
    image[0x1002] = 0xFF;
    image[0x1003] = 0xFF;
    const u32 tex_a = teximage(0x1000, 0, 0, kTexDirect, 0x3);
    // Texture B: 16 x 8 sixteen colours at 0x2000, palette at PLTT_BASE 2 (byte 0x20).
    std::memset(image + 0x2000, 0x21, 64);
    put_palette(0x20, {0x1234, 0x03E0, 0x7C00});
    const u32 tex_b = teximage(0x2000, 1, 0, kTexPal16, 0xD, true);

    // Through the FIFO: projection and position-vector matrices to identity,
    // then a translation of (0.25, 0, 0) in mode 2.
    store(kFifo, 0x15101510);  // MTX_MODE, MTX_IDENTITY, MTX_MODE, MTX_IDENTITY
    store(kFifo, 0);           //   mode 0
    store(kFifo, 2);           //   mode 2
    store(kFifo, 0x1C);        // MTX_TRANS
    store(kFifo, fx(0.25));
    store(kFifo, 0);
    store(kFifo, 0);
    // GXSTAT follows the position stack through a push and a pop on the ports.
    store(port(0x11), 0);
    EXPECT_EQ((io_read(0x04000600, 4) >> 8) & 0x1F, 1u);
    store(port(0x12), 1);
    EXPECT_EQ((io_read(0x04000600, 4) >> 8) & 0x1F, 0u);

    // The left half of the screen, and polygon attributes: both faces, alpha 31, id 7.
    store(port(0x60), 0xBF7F0000);
    store(port(0x29), 7u << 24 | 31u << 16 | 0xC0);
    store(port(0x2A), tex_a);

    // Triangle 1 through the FIFO: BEGIN_VTXS, COLOR, TEXCOORD, VTX_16 per vertex.
    const struct { u16 colour; s32 s, t; double x, y; } a[3] = {
        {0x001F, 0, 0, -0.5, -0.5}, {0x03E0, 128, 0, 0.5, -0.5}, {0x7C00, 0, 128, 0, 0.5}};
    store(kFifo, 0x22202040);  // BEGIN_VTXS, COLOR, COLOR, TEXCOORD
    store(kFifo, 0);           //   triangles
    store(kFifo, 0x7FFF);      //   a colour that the next one replaces
    store(kFifo, a[0].colour);
    store(kFifo, lo_hi(a[0].s, a[0].t));
    store(kFifo, 0x00000023);  // VTX_16
    store(kFifo, lo_hi(fx(a[0].x), fx(a[0].y)));
    store(kFifo, 0);
    for (int i = 1; i < 3; ++i) {
        store(kFifo, 0x00232220);  // COLOR, TEXCOORD, VTX_16
        store(kFifo, a[i].colour);
        store(kFifo, lo_hi(a[i].s, a[i].t));
        store(kFifo, lo_hi(fx(a[i].x), fx(a[i].y)));
        store(kFifo, 0);
    }
    store(kFifo, 0x41);  // END_VTXS

    // Triangle 2 through the ports: texture B, alpha 16, lit by a light straight on.
    store(port(0x2B), 2);
    store(port(0x2A), tex_b);
    store(port(0x29), 9u << 24 | 16u << 16 | 0x80 | 1);
    store(port(0x30), 0x00007FFF);  // diffuse white, no ambient
    store(port(0x31), 0);
    store(port(0x32), ten(0, 0, -512));
    store(port(0x33), 0x7FFF);
    store(port(0x40), 0);
    for (int i = 0; i < 3; ++i) {
        store(port(0x22), lo_hi(a[i].s, a[i].t));
        store(port(0x21), ten(0, 0, 511));
        store(port(0x23), lo_hi(fx(a[i].x), fx(a[i].y)));
        store(port(0x23), fx(-0.5) & 0xFFFF);
    }
    store(port(0x41), 0);

    int count = 0;
    const FrameTriangle* list = raster_frame_triangles(&count);
    ASSERT_EQ(count, 2);

    const int W = ppu_3d_width(), H = ppu_3d_height();
    const Viewport vp{static_cast<float>(ppu_3d_left()), 0.0f, static_cast<float>(W * 128 / 256),
                      static_cast<float>(H)};
    for (int k = 0; k < 2; ++k) {
        const FrameTriangle& t = list[k];
        SCOPED_TRACE(k);
        for (int i = 0; i < 3; ++i) {
            const FrameVertex& v = t.v[i];
            const float cx = static_cast<float>(a[i].x) + 0.25f, cy = static_cast<float>(a[i].y);
            const float cz = k == 0 ? 0.0f : -0.5f;
            EXPECT_FLOAT_EQ(v.x, vp.sx(cx)) << i;
            EXPECT_FLOAT_EQ(v.y, vp.sy(cy)) << i;
            EXPECT_FLOAT_EQ(v.depth, (cz + 1.0f) * 0.5f) << i;
            EXPECT_FLOAT_EQ(v.w, 1.0f) << i;
            EXPECT_FLOAT_EQ(v.s, a[i].s / 16.0f) << i;
            EXPECT_FLOAT_EQ(v.t, a[i].t / 16.0f) << i;
            EXPECT_EQ(v.colour, k == 0 ? rgb555_to_argb(a[i].colour) : 0xFFFFFFFFu) << i;
            EXPECT_FLOAT_EQ(v.ex, cx) << i;
            EXPECT_FLOAT_EQ(v.ey, cy) << i;
            EXPECT_FLOAT_EQ(v.ez, cz) << i;
            EXPECT_FLOAT_EQ(v.ew, 1.0f) << i;
            EXPECT_EQ(v.nx, 0.0f) << i;
            EXPECT_EQ(v.ny, 0.0f) << i;
            EXPECT_FLOAT_EQ(v.nz, k == 0 ? 0.0f : 1.0f) << i;
        }
        EXPECT_EQ(t.texel_scale, 1);
        EXPECT_EQ(t.card_id, 0u);
        EXPECT_EQ(t.mode, 0);
    }

    const FrameTriangle& t1 = list[0];
    ASSERT_NE(t1.pixels.get(), nullptr);
    EXPECT_EQ(t1.pixels.get()[0], 0xFFFF0000u);
    EXPECT_EQ(t1.pixels.get()[1], 0xFFFFFFFFu);
    EXPECT_EQ(t1.pixels.get()[2], 0u);
    EXPECT_EQ(t1.tex_width, 8);
    EXPECT_EQ(t1.tex_height, 8);
    EXPECT_EQ(t1.face, 3);
    EXPECT_EQ(t1.alpha, 31);
    EXPECT_EQ(t1.wrap, 0x3);
    EXPECT_EQ(t1.translucent, 0);
    EXPECT_EQ(t1.poly_id, 7);
    EXPECT_EQ(t1.teximage_param, tex_a);

    const FrameTriangle& t2 = list[1];
    ASSERT_NE(t2.pixels.get(), nullptr);
    EXPECT_NE(t2.pixels.get(), t1.pixels.get());
    EXPECT_EQ(t2.pixels.get()[0], 0xFF00FF00u);  // low nibble 1
    EXPECT_EQ(t2.pixels.get()[1], 0xFF0000FFu);  // high nibble 2
    EXPECT_EQ(t2.pixels.get()[16 * 8 - 1], 0xFF0000FFu);
    EXPECT_EQ(t2.tex_width, 16);
    EXPECT_EQ(t2.tex_height, 8);
    EXPECT_EQ(t2.face, 2);
    EXPECT_EQ(t2.alpha, 16);
    EXPECT_EQ(t2.wrap, 0xD);
    EXPECT_EQ(t2.translucent, 1);
    EXPECT_EQ(t2.poly_id, 9);
    EXPECT_EQ(t2.teximage_param, tex_b);

    // The stores were latched in the register image as well.
    EXPECT_EQ(io_read(port(0x2A), 4), tex_b);
}

TEST_F(GxIoScene, GxstatShowsTheStackLevelsUnlessSwitchedOff) {
    ASSERT_TRUE(routed()) << "io_write no longer hands geometry stores to the engine";
    auto levels = [] { return (io_read(0x04000600, 4) >> 8) & 0x3F; };
    store(port(0x10), 0);
    store(port(0x11), 0);  // projection level 1: bit 13
    store(port(0x10), 1);
    store(port(0x11), 0);
    store(port(0x11), 0);
    EXPECT_EQ(levels(), 2u | 1u << 5);
    gx_reset();
    EXPECT_EQ(levels(), 0u);

    ScopedSwitch stale("VORNAX_GXSTAT_LIVE", "0");
    testing::internal::CaptureStderr();
    store(port(0x11), 0);
    store(port(0x11), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The register image keeps the stale value (io_read refreshes it on its own).
    u32 image;
    std::memcpy(&image, reinterpret_cast<const void*>(std::uintptr_t{0x04000600}), sizeof image);
    EXPECT_EQ((image >> 8) & 0x3F, 0u);
    EXPECT_EQ(gx_state().position_level, 2);
    EXPECT_EQ(err, "  [gx] VORNAX_GXSTAT_LIVE=0: GXSTAT's matrix-stack level is a stale snapshot again\n");
}

}  // namespace
