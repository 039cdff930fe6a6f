// Texture binding and the texture cache: hits and misses, flushes and the
// generation, entries kept alive for the frame being built, reduced levels,
// card ids and addresses that leave texture memory.
#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

class TexCache : public GxTest {
protected:
    void SetUp() override {
        clear_texture_memory();
        texcache_flush();
        GxTest::SetUp();  // the reset releases what the flush kept
    }
    void TearDown() override {
        texcache_card_ids_enable(false);
        raster_set_texture_filter(0);
        GxTest::TearDown();
    }
    // An 8 x 8 256-colour texture at `offset` whose texels all use palette index 1.
    u32 paletted_8x8(u32 offset, u16 colour, u32 pltt = 0) {
        std::memset(texture_image() + offset, 1, 64);
        put_palette(pltt * 16, {0, colour});
        return teximage(offset, 0, 0, kTexPal256);
    }
    // PLTT_BASE (when it changes) binds too, then TEXIMAGE_PARAM.
    void bind(u32 teximage_param, u32 pltt_base = 0) {
        if (pltt_base != gx_side().pltt_base) cmd(0x2B, {pltt_base});
        cmd(0x2A, {teximage_param});
    }
    void triangle() {
        cmd(0x40, {0});
        vtx(0, 0, 0);
        vtx(1, 0, 0);
        vtx(0, 1, 0);
    }
};

TEST_F(TexCache, SameWordsAndMemoryDecodeOnce) {
    const u32 tex = paletted_8x8(0x100, 0x001F) | 0x30000;  // flip bits ride along
    const u32 decodes = texcache_decode_count();
    bind(tex);
    const u32* first = gx_state().tex_pixels;
    ASSERT_NE(first, nullptr);
    bind(tex);
    EXPECT_EQ(texcache_decode_count() - decodes, 1u);
    EXPECT_EQ(gx_state().tex_pixels, first);
    EXPECT_EQ(gx_state().tex_width, 8);
    EXPECT_EQ(gx_state().tex_height, 8);
    EXPECT_EQ(gx_state().tex_wrap, 3);
    EXPECT_EQ(gx_state().tex_scale, 1);
    EXPECT_EQ(first[0], 0xFFFF0000u);
    triangle();
    const auto t = triangles();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].pixels.get(), first);
    EXPECT_EQ(t[0].tex_width, 8);
    EXPECT_EQ(t[0].teximage_param, tex);
    EXPECT_EQ(texcache_find(first)->width, 8);
}

TEST_F(TexCache, TheKeySamplesTextureMemory) {
    const u32 tex = paletted_8x8(0x200, 0x001F);
    bind(tex);
    const std::size_t entries = texcache_entry_count();
    // A palette byte past the first four, and a texel between the samples: still a hit.
    put_palette(4, {0x7C00});
    texture_image()[0x200 + 8] = 2;
    bind(tex);
    EXPECT_EQ(texcache_entry_count(), entries);
    // The first palette word, the first texel word, the sample texel word: new entries.
    put_palette(0, {0x0001});
    bind(tex);
    EXPECT_EQ(texcache_entry_count(), entries + 1);
    texture_image()[0x200] = 3;
    bind(tex);
    EXPECT_EQ(texcache_entry_count(), entries + 2);
    texture_image()[0x200 + 64 / 4 - 1] = 4;  // last byte before w * h / 4
    bind(tex);
    EXPECT_EQ(texcache_entry_count(), entries + 3);
    // A flush decodes again from the memory as it is now.
    const u32 generation = texcache_generation();
    texcache_flush();
    EXPECT_EQ(texcache_generation(), generation + 1);
    EXPECT_EQ(texcache_entry_count(), 0u);
    const u32 decodes = texcache_decode_count();
    bind(tex);
    EXPECT_EQ(texcache_decode_count() - decodes, 1u);
    EXPECT_EQ(gx_state().tex_pixels[8], 0xFF0000FFu);  // palette colour 2 written above
}

TEST_F(TexCache, DirectColourUnderTwoPaletteBasesIsTwoEntries) {
    texture_image()[0] = 0x1F;
    texture_image()[1] = 0x80;
    const u32 tex = teximage(0, 0, 0, kTexDirect);
    bind(tex, 0);
    bind(tex, 5);
    EXPECT_EQ(texcache_entry_count(), 2u);
    EXPECT_EQ(gx_state().tex_pixels[0], 0xFFFF0000u);
}

TEST_F(TexCache, FailedDecodeIsUntexturedAndRetried) {
    const u32 good = paletted_8x8(0, 0x001F);
    bind(good);
    // A compressed texture past 0x40000 has no readable index data.
    const u32 bad = teximage(0x48000, 0, 0, kTexCompressed, 0xF);
    const u32 decodes = texcache_decode_count();
    bind(bad);
    EXPECT_EQ(gx_state().tex_pixels, nullptr);
    EXPECT_EQ(gx_state().tex_width, 0);
    EXPECT_EQ(gx_state().tex_wrap, 3);
    EXPECT_EQ(gx_state().tex_scale, 1);
    bind(bad);
    EXPECT_EQ(texcache_decode_count() - decodes, 2u);
    EXPECT_EQ(texcache_entry_count(), 1u);
    triangle();
    EXPECT_EQ(triangles()[0].pixels.get(), nullptr);
    EXPECT_EQ(triangles()[0].teximage_param, bad);
}

TEST_F(TexCache, FormatZeroIsReportedOncePerWord) {
    ScopedSwitch log("VORNAX_TEX_LOG", "1");
    testing::internal::CaptureStdout();
    bind(0x00010000, 3);
    bind(0x00010000, 3);
    bind(0x00020000, 3);
    const u32 tex = paletted_8x8(0x300, 0x001F);
    bind(tex);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[texbind] tex=00000000 pltt=0003 fmt=0 NO-TEXTURE\n"
              "[texbind] tex=00010000 pltt=0003 fmt=0 NO-TEXTURE\n"
              "[texbind] tex=00020000 pltt=0003 fmt=0 NO-TEXTURE\n"
              "[texbind] tex=10000060 pltt=0000 fmt=4 8x8 texoff=00300 idxoff=00000 paloff=00000 ok\n");
}

TEST_F(TexCache, PaletteBasesBeyondPaletteMemoryReadNothing) {
    const u32 tex = paletted_8x8(0x400, 0x001F);
    for (u32 pltt : {0x1800u, 0x2000u, 0xFFFFFFFFu}) {
        const TexDecodeRequest r = texbind_decode_request(tex, pltt);
        EXPECT_EQ(r.palette_length, 0u) << pltt;
        EXPECT_EQ(texbind_key(tex, pltt, r, 0).first_palette, 0u) << pltt;
        bind(tex, pltt);
        ASSERT_NE(gx_state().tex_pixels, nullptr) << pltt;
        EXPECT_EQ(gx_state().tex_pixels[0], 0xFF000000u) << pltt;  // black, opaque
    }
    // Format 2 counts its base in 8-byte units: 0x2FFF x 8 lies inside.
    const TexDecodeRequest four = texbind_decode_request(teximage(0, 0, 0, kTexPal4), 0x2FFF);
    EXPECT_EQ(four.palette_length, 8u);
    const TexDecodeRequest sixteen = texbind_decode_request(teximage(0, 0, 0, kTexPal16), 0x17FF);
    EXPECT_EQ(sixteen.palette_length, 16u);
}

TEST_F(TexCache, TexturesAtTheEndOfTheWindowDecodeWhatIsThere) {
    // Texel offset 0x7FFF8: eight bytes remain.
    const u32 tex = teximage(0x7FFF8, 0, 0, kTexPal256);
    std::memset(texture_image() + 0x7FFF8, 1, 8);
    put_palette(0, {0, 0x03E0});
    const TexDecodeRequest r = texbind_decode_request(tex, 0);
    EXPECT_EQ(r.texel_length, 8);
    const TexCacheKey k = texbind_key(tex, 0, r, 0);
    EXPECT_EQ(k.first_texel, 0x01010101u);
    EXPECT_EQ(k.sample_texel, 0x01010101u);  // min(64 / 4, 8) = 8: bytes 4..7
    bind(tex);
    ASSERT_NE(gx_state().tex_pixels, nullptr);
    EXPECT_EQ(gx_state().tex_pixels[7], 0xFF00FF00u);
    EXPECT_EQ(gx_state().tex_pixels[8], 0u);
    // A 1024 x 1024 direct texture near the end: four texels, the rest transparent.
    const u32 big = teximage(0x7FFF8, 7, 7, kTexDirect);
    EXPECT_EQ(texbind_decode_request(big, 0).width, 1024);
    bind(big);
    ASSERT_NE(gx_state().tex_pixels, nullptr);
    EXPECT_EQ(gx_state().tex_width, 1024);
    EXPECT_EQ(gx_state().tex_pixels[3], 0u);  // 0x0101: alpha bit clear
    EXPECT_EQ(gx_state().tex_pixels[1024 * 1024 - 1], 0u);
}

TEST_F(TexCache, FlushedEntriesLiveUntilTheNextFrame) {
    const u32 red = paletted_8x8(0x500, 0x001F);
    bind(red);
    triangle();
    const u32* red_pixels = triangles()[0].pixels.get();
    // Mid-frame flush, then a texture of the same size that could take the same block.
    texcache_flush();
    put_palette(0, {0, 0x7C00});
    bind(red);
    triangle();
    const auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[1].pixels.get(), red_pixels);
    EXPECT_EQ(t[0].pixels.get()[0], 0xFFFF0000u);  // still the words it was drawn with
    EXPECT_EQ(t[1].pixels.get()[0], 0xFF0000FFu);
    EXPECT_EQ(texcache_find(red_pixels)->width, 8);
    gx_reset();  // the frame has been drawn
    EXPECT_EQ(texcache_find(red_pixels), nullptr);
    EXPECT_NE(texcache_find(t[1].pixels.get()), nullptr);
}

TEST_F(TexCache, NoCacheSwitchDecodesEveryFrame) {
    ScopedSwitch nocache("VORNAX_TEX_NOCACHE", "1");
    const u32 tex = paletted_8x8(0x600, 0x001F);
    const u32 generation = texcache_generation();
    const u32 decodes = texcache_decode_count();
    bind(tex);
    bind(tex);
    gx_reset();
    EXPECT_EQ(texcache_entry_count(), 0u);
    bind(tex);
    EXPECT_EQ(texcache_decode_count() - decodes, 2u);
    EXPECT_EQ(texcache_generation(), generation);
}

TEST_F(TexCache, TrilinearFilterBuildsReducedLevels) {
    raster_set_texture_filter(2);
    const u32 tex = paletted_8x8(0x700, 0x001F);
    bind(tex);
    const TexCacheEntry* e = texcache_find(gx_state().tex_pixels);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->levels.size(), 3u);
    EXPECT_EQ(e->levels[0].width, 4);
    EXPECT_EQ(e->levels[1].width, 2);
    EXPECT_EQ(e->levels[2].width, 1);
    EXPECT_EQ(e->levels[2].height, 1);
    EXPECT_EQ(e->levels[2].words[0], 0xFFFF0000u);
}

TEST_F(TexCache, LevelsAverageByAlpha) {
    TexCacheEntry one_red({}, {0xFFFF0000, 0x00FFFFFF, 0x0000FF00, 0}, 2, 2, 1);
    texcache_build_levels(one_red);
    ASSERT_EQ(one_red.levels.size(), 1u);
    EXPECT_EQ(one_red.levels[0].words[0], 0x40FF0000u);  // alpha (255 + 2) / 4, pure red

    TexCacheEntry half({}, {0x80FF0000, 0x800000FF}, 2, 1, 1);
    texcache_build_levels(half);
    EXPECT_EQ(half.levels[0].words[0], 0x80800080u);  // alpha 512 / 4, red (256 + 255 x 256) / 512

    std::vector<u32> words(64 * 32, 0xFF102030);
    TexCacheEntry wide({}, words, 64, 32, 1);
    texcache_build_levels(wide);
    const int want[][2] = {{32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    ASSERT_EQ(wide.levels.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(wide.levels[i].width, want[i][0]) << i;
        EXPECT_EQ(wide.levels[i].height, want[i][1]) << i;
        EXPECT_EQ(wide.levels[i].words.back(), 0xFF102030u) << i;
    }
    TexCacheEntry tall({}, std::vector<u32>(8, 0xFF000000), 1, 8, 1);
    texcache_build_levels(tall);
    ASSERT_EQ(tall.levels.size(), 3u);
    EXPECT_EQ(tall.levels[0].width, 1);
    EXPECT_EQ(tall.levels[0].height, 4);
    texcache_build_levels(tall);  // built once
    EXPECT_EQ(tall.levels.size(), 3u);
}

TEST_F(TexCache, TrilinearLevelFollowsTexelAreaPerScreenArea) {
    raster_set_texture_filter(2);
    bind(paletted_8x8(0x800, 0x001F));
    FrameTriangle t{};
    t.pixels = gx_state().tex_pixels;
    t.texel_scale = 1;
    t.v[1].s = 8;  // texel area 64
    t.v[2].t = 8;
    const struct { float screen; int level; float fraction; bool chain; } table[] = {
        {16, 1, 0, true}, {64, 0, 0, true}, {256, 0, 0, true}, {0.25f, 3, 0, true},
        {8, 1, 0.5f, true}, {-16, 1, 0, true}, {0, 0, 0, true},
    };
    for (const auto& row : table) {
        const TexLevelChoice c = texcache_select_level(t, row.screen);
        EXPECT_EQ(c.chain != nullptr, row.chain) << row.screen;
        EXPECT_EQ(c.level, row.level) << row.screen;
        EXPECT_FLOAT_EQ(c.fraction, row.fraction) << row.screen;
    }
    t.texel_scale = 2;  // texel area x 4
    EXPECT_EQ(texcache_select_level(t, 64).level, 1);
    // A texture without reduced levels samples the top level.
    raster_set_texture_filter(0);
    bind(paletted_8x8(0x900, 0x03E0));
    t.pixels = gx_state().tex_pixels;
    EXPECT_EQ(texcache_select_level(t, 0.25f).chain, nullptr);
    t.pixels = nullptr;
    EXPECT_EQ(texcache_select_level(t, 0.25f).chain, nullptr);
}

TEST_F(TexCache, CardIdsFollowPixelsAndSize) {
    texcache_card_ids_enable(true);
    const u32 a = paletted_8x8(0xA00, 0x001F);
    const u32 b = paletted_8x8(0xB00, 0x03E0, 1);
    bind(a);
    const u32 id_a = gx_state().tex_card_id;
    EXPECT_NE(id_a, 0u);
    bind(b, 1);
    const u32 id_b = gx_state().tex_card_id;
    EXPECT_GT(id_b, id_a);
    bind(a);
    EXPECT_EQ(gx_state().tex_card_id, id_a);
    triangle();
    EXPECT_EQ(triangles()[0].card_id, id_a);
    const u32* pixels = gx_state().tex_pixels;
    texcache_set_current(pixels, 4, 16);  // same words, another size: a new id
    EXPECT_GT(gx_state().tex_card_id, id_b);
    bind(0);  // untextured
    EXPECT_EQ(gx_state().tex_card_id, 0u);
    texcache_flush();
    bind(a);
    EXPECT_GT(gx_state().tex_card_id, id_b + 1);  // the counter is not reset by a flush
}

}  // namespace
