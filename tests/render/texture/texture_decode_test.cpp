// Texture decoding: every format, short data and short palettes.
#include <gtest/gtest.h>

#include <vector>

#include "render/texture/texture_decode.h"

namespace {

// Stores each colour as two bytes, low byte first: kRed, 0x001F, becomes 1F 00. An empty list
// gives an empty palette.
std::vector<u8> palette_bytes(std::initializer_list<u16> colours) {
    std::vector<u8> out;
    for (u16 c : colours) {
        out.push_back(static_cast<u8>(c));
        out.push_back(static_cast<u8>(c >> 8));
    }
    return out;
}

struct Texture {
    std::vector<u8> texels, index, palette;
    // The request holds raw pointers into this object's vectors, so the Texture must outlive it
    // and the vectors must not grow in between; the cases build a new request after changing them.
    // An empty index is passed as an explicit null.
    TexDecodeRequest request(int format, int width, int height, bool colour0 = false) const {
        TexDecodeRequest r;
        r.texels = texels.data();
        r.texel_length = static_cast<s32>(texels.size());
        r.index = index.empty() ? nullptr : index.data();
        r.index_length = static_cast<s32>(index.size());
        r.palette = palette.data();
        r.palette_length = static_cast<u32>(palette.size());
        r.width = width;
        r.height = height;
        r.format = format;
        r.colour0_transparent = colour0;
        return r;
    }
};

constexpr u16 kRed = 0x001F, kGreen = 0x03E0, kBlue = 0x7C00;

TEST(TexDecode, ColourConversions) {
    EXPECT_EQ(rgb555_to_argb(0), 0xFF000000u);
    EXPECT_EQ(rgb555_to_argb(0x7FFF), 0xFFFFFFFFu);
    EXPECT_EQ(rgb555_to_argb(0xFFFF), 0xFFFFFFFFu);  // bit 15 ignored
    // Red 16 widens to eight bits by repeating its top bits: 16 << 3 | 16 >> 2 = 132, 0x84.
    EXPECT_EQ(rgb555_to_argb(0x0010), 0xFF840000u);
    EXPECT_EQ(rgb555_to_argb(0x3C0F), 0xFF7B007Bu);
    EXPECT_EQ(rgb555_blend(kRed, kBlue, 4, 4), 0x3C0F);
    // The weights are eighths and the result rounds down: 31 x 5 / 8 = 19 for red and 31 x 3 / 8 =
    // 11 for blue.
    EXPECT_EQ(rgb555_blend(kRed, kBlue, 5, 3), (19u) | (11u << 10));
    EXPECT_EQ(rgb555_blend(kRed, kBlue, 3, 5), (11u) | (19u << 10));
    EXPECT_EQ(rgb555_blend(0xFFFF, 0xFFFF, 4, 4) & 0x8000, 0);
}

TEST(TexDecode, SixteenColoursWithShortDataLeavesTheTailTransparent) {
    Texture t;
    t.texels.assign(10, 0x21);  // even texels index 1, odd texels index 2
    t.palette = palette_bytes({0, kRed, kGreen});
    std::vector<u32> px;
    // Ten bytes hold only 20 of the 64 texels, yet the call succeeds; short texel data is no
    // failure in this format.
    ASSERT_TRUE(tex_decode(t.request(3, 8, 8), px));
    ASSERT_EQ(px.size(), 64u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(px[i], i % 2 ? 0xFF00FF00u : 0xFFFF0000u) << i;
    for (int i = 20; i < 64; ++i) EXPECT_EQ(px[i], 0u) << i;
}

TEST(TexDecode, FourColoursAndColourZero) {
    Texture t;
    // Two bits per texel, lowest pair first: 0xE4 is 11 10 01 00 in binary, which reads as 0, 1,
    // 2, 3.
    t.texels = {0xE4, 0x00};  // texels 0,1,2,3 then zeros
    t.palette = palette_bytes({kBlue, kRed, kGreen});  // 6 bytes: colour 3 is unreadable
    std::vector<u32> px;
    ASSERT_TRUE(tex_decode(t.request(2, 8, 1), px));
    EXPECT_EQ(px[0], 0xFF0000FFu);  // index 0 is palette colour 0 when the flag is clear
    EXPECT_EQ(px[1], 0xFFFF0000u);
    EXPECT_EQ(px[2], 0xFF00FF00u);
    EXPECT_EQ(px[3], 0xFF000000u);  // opaque black
    EXPECT_EQ(px[4], 0xFF0000FFu);
    // The same vector is decoded into again, so pixels 0 and 4 must lose the blue left by the
    // first call.
    ASSERT_TRUE(tex_decode(t.request(2, 8, 1, true), px));
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[4], 0u);
    EXPECT_EQ(px[1], 0xFFFF0000u);
}

TEST(TexDecode, TwoHundredFiftySixColours) {
    Texture t;
    // Index 200 has a texel but no colour and gives opaque black; pixel 4 has no texel at all and
    // gives 0.
    t.texels = {0, 1, 200, 2};
    t.palette = palette_bytes({kRed, kGreen, kBlue});
    std::vector<u32> px;
    ASSERT_TRUE(tex_decode(t.request(4, 8, 1, true), px));
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    EXPECT_EQ(px[2], 0xFF000000u);  // beyond the palette
    EXPECT_EQ(px[3], 0xFF0000FFu);
    EXPECT_EQ(px[4], 0u);  // beyond the texel data
}

TEST(TexDecode, AlphaFormatsTakeAlphaFromTheTexel) {
    // Format 1 has three alpha bits above a five-bit index, format 6 five above a three-bit one.
    // Alpha matches a x 255 / max rounded down: 0x20 holds 1, and 255 / 7 gives 0x24; 0x80 holds
    // 16, and 16 x 255 / 31 gives 131, 0x83, not the 0x84 that bit repetition would give.
    const struct { int format; u8 texel; u32 want; } table[] = {
        {1, 0xE0, 0xFFFF0000}, {1, 0x20, 0x24FF0000}, {1, 0x00, 0x00FF0000}, {1, 0xE1, 0xFF00FF00},
        {6, 0x08, 0x08FF0000}, {6, 0x80, 0x83FF0000}, {6, 0xF8, 0xFFFF0000}, {6, 0xF9, 0xFF00FF00},
        {1, 0xFF, 0xFF000000},  // index 31: beyond the palette, black with the texel's alpha
    };
    Texture t;
    t.palette = palette_bytes({kRed, kGreen});
    for (const auto& row : table) {
        t.texels.assign(8, row.texel);
        std::vector<u32> px;
        // The colour-0 flag is set for every row, yet index 0 keeps its red, so the flag has no
        // effect on these formats.
        ASSERT_TRUE(tex_decode(t.request(row.format, 8, 1, true), px));
        EXPECT_EQ(px[0], row.want) << row.format << " " << int(row.texel);
    }
    t.texels.assign(7, 0xE0);  // one byte short: nothing decodes
    std::vector<u32> px;
    EXPECT_FALSE(tex_decode(t.request(1, 8, 1), px));
    // A failed decode still sizes the output and clears it.
    EXPECT_EQ(px, std::vector<u32>(8, 0));
    EXPECT_FALSE(tex_decode(t.request(6, 8, 1), px));
}

TEST(TexDecode, DirectColourUsesBit15AsAlpha) {
    Texture t;
    t.texels = {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x80, 0x00};  // 0x7FFF, 0x8000, 0x801F, half a word
    std::vector<u32> px;
    ASSERT_TRUE(tex_decode(t.request(7, 8, 1), px));
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0xFF000000u);
    EXPECT_EQ(px[2], 0xFFFF0000u);
    EXPECT_EQ(px[3], 0u);
}

// texel_word packs sixteen two-bit fields, row 0 in the lowest byte. The top two bits of entry are
// the mode, and the low bits count palette colours in pairs, so 1 starts at colour 2.
struct Block {
    u32 texel_word;
    u16 entry;
};

Texture compressed(std::initializer_list<Block> blocks, std::initializer_list<u16> palette) {
    Texture t;
    for (const Block& b : blocks) {
        for (int i = 0; i < 4; ++i) t.texels.push_back(static_cast<u8>(b.texel_word >> (8 * i)));
        t.index.push_back(static_cast<u8>(b.entry));
        t.index.push_back(static_cast<u8>(b.entry >> 8));
    }
    t.palette = palette_bytes(palette);
    return t;
}

TEST(TexDecode, CompressedBlockModes) {
    // Row 0 of every block holds the values 0, 1, 2, 3.
    const u32 row0 = 0xE4;
    // c0 is red and c1 blue. Modes 0 and 2 take c2 from the palette, and only mode 2 takes c3
    // there too. Mode 1 averages c0 and c1 into c2, 31 x 4 / 8 = 15 or 0x7B; mode 3 mixes them 5:3
    // and 3:5. In modes 0 and 1 value 3 is transparent.
    const struct { u16 mode; u32 c2, c3; } table[] = {
        {0, 0xFF00FF00, 0},
        {1, 0xFF7B007B, 0},
        {2, 0xFF00FF00, 0xFFFFFFFF},
        {3, rgb555_to_argb(19 | 11 << 10), rgb555_to_argb(11 | 19 << 10)},
    };
    for (const auto& row : table) {
        // P = 1: colours 2..5 of the palette.
        Texture t = compressed({{row0, static_cast<u16>(row.mode << 14 | 1)}},
                               {0, 0, kRed, kBlue, kGreen, 0x7FFF});
        std::vector<u32> px;
        ASSERT_TRUE(tex_decode(t.request(5, 4, 4, true), px)) << row.mode;
        EXPECT_EQ(px[0], 0xFFFF0000u) << row.mode;  // colour-0 flag plays no part
        EXPECT_EQ(px[1], 0xFF0000FFu) << row.mode;
        EXPECT_EQ(px[2], row.c2) << row.mode;
        EXPECT_EQ(px[3], row.c3) << row.mode;
        EXPECT_EQ(px[4], 0xFFFF0000u) << row.mode;  // row 1 is all zero fields: c0
    }
}

TEST(TexDecode, CompressedBlocksAreLaidOutRowByRow) {
    // 12 x 4: three blocks, each a single colour (all fields 1 = c1).
    Texture t = compressed({{0x55555555, 0}, {0x55555555, 1}, {0x55555555, 2}},
                           {0, kRed, 0, kGreen, 0, kBlue, 0, 0});
    // The offsets 0, 1 and 2 make c1 palette colour 1, 3 and 5: red, green, blue.
    std::vector<u32> px;
    ASSERT_TRUE(tex_decode(t.request(5, 12, 4), px));
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0xFF00FF00u);
    EXPECT_EQ(px[11], 0xFF0000FFu);
    EXPECT_EQ(px[3 * 12 + 8], 0xFF0000FFu);

    // One index entry short: false, every word 0.
    t.index.resize(4);
    // Filled with junk first, so the zeros below can only come from the failing call.
    px.assign(48, 0xDEADBEEF);
    EXPECT_FALSE(tex_decode(t.request(5, 12, 4), px));
    EXPECT_EQ(px, std::vector<u32>(48, 0));
    // No index data at all, or too little texel data.
    t.index.clear();
    EXPECT_FALSE(tex_decode(t.request(5, 12, 4), px));
    Texture u = compressed({{0, 0}, {0, 0}}, {});
    EXPECT_FALSE(tex_decode(u.request(5, 12, 4), px));
}

TEST(TexDecode, CompressedSizesThatAreNotMultiplesOfFour) {
    // 6 x 5: one whole block (integer division); the rest stays 0.
    Texture t = compressed({{0x55555555, 0}}, {0, kRed});
    std::vector<u32> px;
    // 6 / 4 and 5 / 4 are both 1, so one block is enough for success; columns 4 and 5 and row 4
    // belong to no block.
    ASSERT_TRUE(tex_decode(t.request(5, 6, 5), px));
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[3 * 6 + 3], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0u);
    EXPECT_EQ(px[4 * 6], 0u);
}

TEST(TexDecode, UndecodableRequests) {
    Texture t;
    t.texels.assign(64, 1);
    t.palette = palette_bytes({kRed, kGreen});
    // Three sevens act as a marker: a refused size must return before the output is resized or
    // cleared.
    std::vector<u32> px = {7, 7, 7};
    EXPECT_FALSE(tex_decode(t.request(3, 0, 8), px));
    EXPECT_EQ(px, (std::vector<u32>{7, 7, 7}));  // untouched
    EXPECT_FALSE(tex_decode(t.request(3, 8, -8), px));
    EXPECT_EQ(px.size(), 3u);
    EXPECT_FALSE(tex_decode(t.request(3, 2048, 2048), px));
    EXPECT_EQ(px.size(), 3u);
    // With a valid size but an unknown format, the output is resized to 64 and zeroed before the
    // call fails.
    EXPECT_FALSE(tex_decode(t.request(0, 8, 8), px));
    EXPECT_EQ(px, std::vector<u32>(64, 0));
    EXPECT_FALSE(tex_decode(t.request(9, 8, 8), px));

    // Missing pointers read as empty data, never as memory.
    TexDecodeRequest r = t.request(4, 8, 8);
    // The length still says 64, so the null pointer alone has to make the data count as empty.
    r.texels = nullptr;
    ASSERT_TRUE(tex_decode(r, px));
    EXPECT_EQ(px, std::vector<u32>(64, 0));
    r = t.request(4, 8, 8);
    r.palette = nullptr;
    ASSERT_TRUE(tex_decode(r, px));
    EXPECT_EQ(px[0], 0xFF000000u);
    r = t.request(4, 8, 8);
    // The pointer is valid here; a negative length must count as no data.
    r.texel_length = -5;
    ASSERT_TRUE(tex_decode(r, px));
    EXPECT_EQ(px[0], 0u);
}

}  // namespace
