// Texture sampling: wrapping, nearest, alpha-weighted bilinear, trilinear level
// choice, and the reference samplers giving the same words.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/raster_scene.h"
#include "render/raster/raster_sample.h"

namespace {

TEST(TexWrap, CoordinateTable) {
    struct Case {
        s64 c;
        int size;
        bool repeat, mirror;
        int expect;
    } cases[] = {
        {-3, 16, false, false, 0}, {20, 16, false, false, 15}, {20, 16, false, true, 15},  // clamp ignores mirror
        {8, 8, true, true, 7},     {15, 8, true, true, 0},     {16, 8, true, true, 0},
        {-1, 8, true, true, 0},    {-9, 8, true, true, 7},     {-1, 12, true, false, 11},
        {25, 12, true, false, 1},  {12, 12, true, true, 11},   {-1, 12, true, true, 0},
        {-13, 12, true, true, 11}, {17, 16, true, false, 1},   {-17, 16, true, false, 15},
        {0, 1, true, true, 0},     {5, 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << " on " << c.size << (c.repeat ? " repeat" : "")
                                        << (c.mirror ? " mirror" : ""));
        EXPECT_EQ(tex_wrap_coord(c.c, c.size, c.repeat, c.mirror), c.expect);
        EXPECT_EQ(tex_wrap_coord_ref(c.c, c.size, c.repeat, c.mirror), c.expect);
    }
}

TEST(TexWrap, MirrorRunsBackwardsOverTheSecondPeriod) {
    for (int c = 8; c < 16; ++c) EXPECT_EQ(tex_wrap_coord(c, 8, true, true), 15 - c);
}

TEST(TexNearest, FloorsNegativeCoordinates) {
    std::vector<u32> words(4 * 4);
    for (int i = 0; i < 16; ++i) words[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<u32>(i);
    const TexImage image{words.data(), 4, 4};
    const TexWrap repeat = TexWrap::from_bits(3);
    EXPECT_EQ(tex_sample_nearest(image, -0.25f, 0.5f, repeat), words[3]);      // column -1 wraps to 3
    EXPECT_EQ(tex_sample_nearest(image, 1.99f, 2.0f, repeat), words[2 * 4 + 1]);
    EXPECT_EQ(tex_sample_nearest(image, -0.25f, -0.25f, TexWrap{}), words[0]);  // clamped
    // Coordinates far outside any integer range still land on a texel.
    EXPECT_EQ(tex_sample_nearest(image, 3e12f, -3e12f, TexWrap{}), words[3]);
    EXPECT_NE(tex_sample_nearest(image, 1e30f, 1e30f, repeat), 0u);
}

TEST(TexBilinear, TransparentNeighbourNeverTintsTheEdge) {
    // Red opaque on the left, transparent green on the right.
    const u32 words[2] = {0xFFFF0000u, 0x0000FF00u};
    const TexImage image{words, 2, 1};
    const u32 mid = tex_sample_bilinear(image, 1.0f, 0.5f, false, false, false, false);
    EXPECT_EQ(mid & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(mid >> 24, 128u);  // half the weight: int(127.5 + 0.5)
}

TEST(TexBilinear, AllTransparentIsZero) {
    const u32 words[4] = {0x00FFFFFFu, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const TexImage image{words, 2, 2};
    EXPECT_EQ(tex_sample_bilinear(image, 1.0f, 1.0f, true, true, false, false), 0u);
}

TEST(TexBilinear, TexelCentreGivesTheTexel) {
    const u32 words[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    const TexImage image{words, 2, 2};
    EXPECT_EQ(tex_sample_bilinear(image, 1.5f, 0.5f, false, false, false, false), words[1]);
    // Halfway between the two top texels.
    EXPECT_EQ(tex_sample_bilinear(image, 1.0f, 0.5f, false, false, false, false), 0xFF283848u);
}

// A 64 x 16 base with a chain of six reduced levels, each filled with one colour.
struct Chain {
    std::vector<u32> base = std::vector<u32>(64 * 16, 0xFF000000u);
    std::vector<TexLevel> levels;
    Chain() {
        int w = 64, h = 16;
        for (int k = 1; k <= 6; ++k) {
            w = w < 2 ? 1 : w / 2;
            h = h < 2 ? 1 : h / 2;
            TexLevel level;
            level.width = w;
            level.height = h;
            level.words.assign(static_cast<std::size_t>(w * h), 0xFF000000u | static_cast<u32>(k * 10) << 16);
            levels.push_back(level);
        }
    }
    TexImage image() const { return TexImage{base.data(), 64, 16}; }
};

TEST(TexTrilinear, LevelImages) {
    Chain chain;
    const TexLevelChoice record{&chain.levels, 0, 0.0f};
    const TexImage two = tex_level_image(record, chain.image(), 2);
    EXPECT_EQ(two.width, 16);
    EXPECT_EQ(two.height, 4);
    EXPECT_EQ(two.words, chain.levels[1].words.data());
    const TexImage six = tex_level_image(record, chain.image(), 6);
    EXPECT_EQ(six.width, 1);
    EXPECT_EQ(six.height, 1);
    // Past the chain, and without a chain: the base.
    EXPECT_EQ(tex_level_image(record, chain.image(), 7).words, chain.base.data());
    EXPECT_EQ(tex_level_image(TexLevelChoice{}, chain.image(), 2).words, chain.base.data());
}

TEST(TexTrilinear, BlendsTwoLevelsByFraction) {
    Chain chain;
    const TexWrap repeat = TexWrap::from_bits(3);
    // Level 1 (red 10) weighted 0.75 and level 2 (red 20) weighted 0.25.
    const u32 mixed = tex_sample_trilinear(TexLevelChoice{&chain.levels, 1, 0.25f}, chain.image(), 10.0f, 3.0f, repeat);
    EXPECT_EQ(mixed, 0xFF000000u | 13u << 16);  // int(7.5 + 5 + 0.5)
    // Level 4 alone on a chain of four levels.
    std::vector<TexLevel> four(chain.levels.begin(), chain.levels.begin() + 4);
    EXPECT_EQ(tex_sample_trilinear(TexLevelChoice{&four, 4, 0.0f}, chain.image(), 10.0f, 3.0f, repeat),
              0xFF000000u | 40u << 16);
    // Without a chain both levels are the base: the base alone, fraction or not.
    chain.base[3 * 64 + 9] = 0xFF00FF00u;
    EXPECT_EQ(tex_sample_trilinear(TexLevelChoice{nullptr, 0, 0.5f}, chain.image(), 9.5f, 3.5f, repeat), 0xFF00FF00u);
    // No reduced levels: the base whatever level the record names.
    EXPECT_EQ(tex_sample_trilinear(TexLevelChoice{nullptr, 3, 0.5f}, chain.image(), 20.0f, 8.0f, repeat), 0xFF000000u);
}

TEST(TexTrilinear, CoordinatesScaleWithTheLevel) {
    // Level 2 of 64 x 16 is 16 x 4: base (33, 5) is level (8.25, 1.25).
    std::vector<TexLevel> levels(2);
    levels[0] = TexLevel{32, 8, std::vector<u32>(32 * 8, 0xFF000000u)};
    levels[1] = TexLevel{16, 4, std::vector<u32>(16 * 4, 0xFF000000u)};
    levels[1].words[1 * 16 + 8] = 0xFFFFFFFFu;
    const std::vector<u32> base(64 * 16, 0xFF000000u);
    const u32 texel = tex_sample_trilinear(TexLevelChoice{&levels, 2, 0.0f}, TexImage{base.data(), 64, 16}, 34.0f, 6.0f,
                                           TexWrap{});
    EXPECT_EQ(texel, 0xFFFFFFFFu);  // level (8.5, 1.5): the centre of texel (8, 1)
}

// The reference samplers agree with the fast ones over many coordinates, sizes
// and wrap modes.
TEST(TexReference, SameWordsAsTheFastSamplers) {
    raster_scene::Random rng(7);
    for (int size : {1, 3, 8, 12, 64}) {
        std::vector<u32> words(static_cast<std::size_t>(size * size));
        for (u32& w : words) w = static_cast<u32>(rng.next()) | (rng.below(3) ? 0xFF000000u : 0u);
        const TexImage image{words.data(), size, size};
        std::vector<TexLevel> chain(1);
        chain[0].width = size < 2 ? 1 : size / 2;
        chain[0].height = chain[0].width;
        chain[0].words.assign(static_cast<std::size_t>(chain[0].width * chain[0].width), 0x80FF8040u);
        for (int i = 0; i < 4000; ++i) {
            const TexWrap wrap = TexWrap::from_bits(static_cast<u32>(i & 15));
            const float u = rng.range(-3.0f * size, 3.0f * size), v = rng.range(-3.0f * size, 3.0f * size);
            ASSERT_EQ(tex_sample_nearest(image, u, v, wrap), tex_sample_nearest_ref(image, u, v, wrap));
            ASSERT_EQ(tex_sample_bilinear(image, u, v, wrap.repeat_s, wrap.repeat_t, wrap.mirror_s, wrap.mirror_t),
                      tex_sample_bilinear_ref(image, u, v, wrap.repeat_s, wrap.repeat_t, wrap.mirror_s, wrap.mirror_t));
            const TexLevelChoice record{&chain, 0, rng.unit()};
            ASSERT_EQ(tex_sample_trilinear(record, image, u, v, wrap), tex_sample_trilinear_ref(record, image, u, v, wrap));
        }
    }
}

}  // namespace
