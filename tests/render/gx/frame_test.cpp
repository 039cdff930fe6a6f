// The 3D frame as the frame loop drives it: its start empties the triangle
// list and releases the textures flushed during the last frame, the default
// light and the light mask reach the engine and outlive the reset, and its end
// takes up a pending buffer swap.
#include <cmath>

#include "host/frame/frame_loop_services.h"
#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

class GxFrame : public GxTest {};

void one_triangle() {
    cmd(0x40, {0});
    vtx(-0.5, -0.5, 0);
    vtx(0.5, -0.5, 0);
    vtx(0, 0.5, 0);
    cmd(0x41);
}

TEST_F(GxFrame, TheFramesStartEmptiesTheListAndRestoresTheDefaults) {
    one_triangle();
    cmd(0x29, {0x1F00C0});
    cmd(0x20, {0x001F});
    ASSERT_EQ(gx_state().triangles.size(), 1u);
    const u32 resets = gx_side().reset_count;
    gx_frame_begin();
    EXPECT_EQ(gx_side().reset_count, resets + 1);
    EXPECT_TRUE(gx_state().triangles.empty());
    EXPECT_EQ(gx_state().polygon_attr, 0x80u);
    EXPECT_EQ(gx_state().vertex_colour, 0xFFFFFFFFu);
}

TEST_F(GxFrame, TexturesFlushedDuringAFrameAreReleasedAtTheNextStart) {
    clear_texture_memory();
    texcache_flush();
    u8* image = texture_image();
    image[0] = 0x1F;
    image[1] = 0x80;
    cmd(0x2A, {teximage(0, 0, 0, 7)});
    const u32* pixels = gx_state().tex_pixels;
    ASSERT_NE(pixels, nullptr);
    texcache_flush();  // the game loads new textures in the middle of the frame
    EXPECT_NE(texcache_find(pixels), nullptr) << "the frame being built may still point at it";
    gx_frame_begin();
    EXPECT_EQ(texcache_find(pixels), nullptr);
}

TEST_F(GxFrame, TheDefaultLightAndItsMaskReachTheEngineAndOutliveTheReset) {
    gx_set_light_mask(0);
    gx_frame_begin();
    gx_default_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
    gx_enable(1);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as set" : "after the next frame's start");
        const GxLight& light = gx_state().lights[0];
        const float length = std::sqrt(0.16f + 0.36f + 0.49f);
        EXPECT_FLOAT_EQ(light.direction[0], -0.4f / length);
        EXPECT_FLOAT_EQ(light.direction[1], -0.6f / length);
        EXPECT_FLOAT_EQ(light.direction[2], -0.7f / length);
        for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(light.colour[ch], 1.0f);
        EXPECT_EQ(gx_state().light_mask, 1u);
        gx_frame_begin();
    }
    // A lit vertex takes light 0 though its polygon enables no light.
    cmd(0x29, {0x1F00C0});
    cmd(0x30, {0x7FFF});      // diffuse white, ambient black
    cmd(0x21, {ten(0, 0, 511)});  // normal (0, 0, ~1) facing away from the light's z
    EXPECT_NE(gx_state().vertex_colour, 0xFF000000u);
    gx_enable(0);
    cmd(0x21, {ten(0, 0, 511)});
    EXPECT_EQ(gx_state().vertex_colour, 0xFF000000u) << "no light on: the emission alone";
}

TEST_F(GxFrame, TheFramesEndTakesUpAPendingSwap) {
    u32 executed = 0, applied = 0, retired = 0, pending = 0, parameter = 0;
    gx_swap_counts(&executed, &applied, &retired, &pending, &parameter);
    const u32 applied_before = applied, retired_before = retired;
    cmd(0x50, {1});
    gx_swap_counts(nullptr, nullptr, nullptr, &pending, &parameter);
    EXPECT_EQ(pending, 1u);
    EXPECT_EQ(parameter, 1u);
    gx_frame_end();
    gx_swap_counts(nullptr, &applied, &retired, &pending, nullptr);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(applied, applied_before + 1);
    gx_frame_end();  // nothing pending: nothing counted
    gx_frame_begin();
    gx_swap_counts(nullptr, &applied, &retired, &pending, nullptr);
    EXPECT_EQ(applied, applied_before + 1);
    EXPECT_EQ(retired, retired_before) << "an applied swap is not retired at the next start";
}

}  // namespace
