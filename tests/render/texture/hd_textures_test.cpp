// HD texture packs: the content key and its window arithmetic, the pack index's
// file names, the scale and resampling of replacement pictures, the refusal of
// corrupt and oversized pictures, the dump with its index table, and two pack
// pictures replacing their textures in the rasterised picture.
#include <stb/stb_image_write.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mods/packs/respack.h"
#include "render/picture/picture_file.h"
#include "render/texture/hd_textures.h"
#include "tests/render/gx/gx_fixture.h"
#include "tests/render/raster/raster_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

using namespace gxtest;

// Drives the HD texture code in process: keys are compared with XXH64 values worked out here,
// pictures are written to temporary folders, and loads are read back as 0xAARRGGBB words. The pack
// index, registered replacements and counters outlive a single call, so a test that uses them
// calls hdtex_reset_for_test before hdtex_init or a registration. The fixture tests bind textures
// through engine commands, so a replacement is seen in the engine state and in the rasterised
// picture. A key printed as sixteen zero-padded lower-case hex digits is the stem of its picture's
// file name.
std::string key_name(u64 key) {
    char b[32];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(key));
    return b;
}

// A solid picture of w x h in colour 0xAARRGGBB, or one whose pixel (x, y) is
// x | y << 8 in red and green when `pattern` is set.
void write_png(const std::string& path, int w, int h, u32 colour, bool pattern = false) {
    std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            u8* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The cast keeps the low eight bits, so in a picture wider than 256 pixels column 600
            // stores 88. A test that reads the pattern back has to mask its coordinates the same
            // way.
            p[0] = pattern ? static_cast<u8>(x) : static_cast<u8>(colour >> 16);
            p[1] = pattern ? static_cast<u8>(y) : static_cast<u8>(colour >> 8);
            p[2] = static_cast<u8>(colour);
            p[3] = static_cast<u8>(colour >> 24);
        }
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on and fails
    // later on the absent picture.
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
}

class HdTextures : public GxTest {
protected:
    void SetUp() override {
        // Texture memory is cleared and the cache flushed before each test, so no texture decoded
        // for an earlier one can answer a bind. The base SetUp comes last because its engine reset
        // releases the entries the flush kept alive.
        clear_texture_memory();
        texcache_flush();
        hdtex_reset_for_test();
        GxTest::SetUp();
    }
    void TearDown() override {
        hdtex_reset_for_test();
        texcache_flush();
        GxTest::TearDown();
    }
    // An 8 x 8 direct-colour texture at `offset`, every texel `colour` (RGB555, opaque).
    u32 direct_8x8(u32 offset, u16 colour) {
        for (int i = 0; i < 64; ++i) {
            // Texels are stored low byte first, and the high byte carries the opaque bit: 0x001F
            // becomes 0x1F, 0x80.
            texture_image()[offset + 2 * i] = static_cast<u8>(colour);
            texture_image()[offset + 2 * i + 1] = static_cast<u8>((colour | 0x8000) >> 8);
        }
        return teximage(offset, 0, 0, kTexDirect);
    }
    void bind(u32 teximage_param) { cmd(0x2A, {teximage_param}); }
};

TEST(HdKey, AWrappedRangeIsHashedInTwoChainedPieces) {
    std::vector<u8> window(64);
    for (int i = 0; i < 64; ++i) window[static_cast<std::size_t>(i)] = static_cast<u8>(i * 7 + 3);
    // 16 bytes from offset 56 (reduced from 120): 8 at the end, 8 from the start.
    const u64 first = XXH64(window.data() + 56, 8, 99);
    const u64 want = XXH64(window.data(), 8, first);
    // Offset 120 is taken modulo the window of 64, which gives 56.
    EXPECT_EQ(hdtex_hash_window(window.data(), 64, 120, 16, 99), want);
    // 8 + 16 = 24 stays inside the window, so this is one plain hash with the caller's seed.
    EXPECT_EQ(hdtex_hash_window(window.data(), 64, 8, 16, 5), XXH64(window.data() + 8, 16, 5));
    std::vector<u8> flat(window.begin() + 56, window.end());
    flat.insert(flat.end(), window.begin(), window.begin() + 8);
    // Chaining two hashes differs from hashing the joined bytes. Copying a wrapped range into one
    // buffer first would change its key, and pictures named by the old key would no longer be
    // found.
    EXPECT_NE(hdtex_hash_window(window.data(), 64, 56, 16, 99), XXH64(flat.data(), 16, 99));
}

TEST(HdKey, ADirectColourKeyIgnoresThePaletteAndItsAlternateNameHasNoPaletteTerm) {
    std::vector<u8> image(0x80000, 0), palette(0x20000, 0);
    // 16 x 16 texels of two bytes are 512 bytes, the whole range the key reads.
    for (std::size_t i = 0; i < 512; ++i) image[0x800 + i] = static_cast<u8>(i);
    // Neighbouring palette bases must hold different bytes for the last comparison to mean
    // anything: base 1 starts at byte 16 with 208, base 2 at byte 32 with 160.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(i * 13);
    const u32 tp = teximage(0x800, 1, 1, kTexDirect);  // 16 x 16
    EXPECT_EQ(hdtex_texture_key_in(image.data(), palette.data(), tp, 0),
              hdtex_texture_key_in(image.data(), palette.data(), tp, 0x123));
    const u64 t = XXH64(image.data() + 0x800, 512, 0);
    // Format 7 lands in bits 56 and up, the two size codes of 1 (16 texels) at bits 48 and 40,
    // giving 0x0701010000000000. The palette base 0x55 passed below leaves no trace in the name.
    const u64 tag = (u64{7} << 24 | u64{1} << 16 | u64{1} << 8) << 32;
    EXPECT_EQ(hdtex_alt_name_in(image.data(), palette.data(), tp, 0x55), t ^ tag);
    // A paletted texture's key follows its palette.
    const u32 pal = teximage(0x800, 0, 0, kTexPal16);
    EXPECT_NE(hdtex_texture_key_in(image.data(), palette.data(), pal, 1),
              hdtex_texture_key_in(image.data(), palette.data(), pal, 2));
    // Format 0 means no texture, and its key is 0.
    EXPECT_EQ(hdtex_texture_key_in(image.data(), palette.data(), 0, 0), 0u);
}

TEST(HdKey, TheKeyStartsFromTheFormatSizeAndColourZeroFlag) {
    std::vector<u8> image(0x80000, 0), palette(0x20000, 0);
    const u32 tp = teximage(0, 0, 0, kTexDirect);
    // Four little-endian 32-bit words: format 7, width 8, height 8, and the colour-zero flag, here
    // 0.
    u8 head[16] = {7, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    // The header's hash is the seed for the texels, so equal texel bytes under another format or
    // size get another key. The 128 bytes hashed next are 8 x 8 texels of two bytes.
    const u64 h = XXH64(head, 16, 0);
    EXPECT_EQ(hdtex_texture_key_in(image.data(), palette.data(), tp, 0), XXH64(image.data(), 128, h));
}

TEST(HdPack, OnlyTwentyCharacterHexNamesWithAPlainExtensionAreIndexed) {
    TempDir dir;
    struct Case {
        const char* name;
        bool indexed;
    } cases[] = {
        {"00000000DEADBEEF.PNG", true},  {"00000000deadbeef.png", true}, {"0123456789abcdef.png", true},
        {"0123456789abcdef.Png", false}, {"0123456789.png", false},      {"0123456789abcdeg.png", false},
        {"0123456789abcdef0.png", false},
    };
    // The content is no picture, which does not matter here: the index is built from names, and a
    // file is decoded only when its key is loaded. Sixteen hex digits and a four-character
    // extension make the twenty characters; the extension passes as .png or .PNG but not in mixed
    // case.
    for (const Case& c : cases) dir.write(c.name, "x");
    StreamCapture out(stdout);
    hdtex_reset_for_test();
    hdtex_init(1, dir.path().c_str());
    // The two spellings of 00000000deadbeef are one key.
    EXPECT_EQ(hdtex_stats().indexed, 2u);
    EXPECT_NE(out.text().find("[hdtex] pack " + dir.path() + ": 2 texture(s) indexed\n"), std::string::npos);
    EXPECT_TRUE(hdtex_active());
    // Without a reset in between, the inactive state expected next could not be put down to the
    // missing folder alone.
    hdtex_reset_for_test();
    hdtex_init(1, (dir.path() + "/none").c_str());
    EXPECT_FALSE(hdtex_active());
    EXPECT_NE(out.text().find("[hdtex] no pack at " + dir.path() + "/none\n"), std::string::npos);
    hdtex_reset_for_test();
    hdtex_init(0, dir.path().c_str());
    EXPECT_FALSE(hdtex_active()) << "a disabled pack is not indexed";
    hdtex_reset_for_test();
}

// A texture of tw x th texels, its replacement picture of pw x ph pixels, and the whole-number
// scale hdtex_load has to return for the pair.
struct ScaleCase {
    int tw, th, pw, ph;
    int scale;
};

class HdScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(HdScale, ThePictureGivesItsScaleAndIsResampledNearest) {
    const ScaleCase c = GetParam();
    TempDir dir;
    hdtex_reset_for_test();
    // Each pixel stores its own coordinates, so a resampled word tells which source pixel it was
    // taken from.
    write_png(dir.file("p.png"), c.pw, c.ph, 0xFF000000u, true);
    // Registering is enough for a load: no pack folder is set up and hdtex_init is not called.
    hdtex_register_replacement(0x42, dir.file("p.png").c_str());
    std::vector<u32> words;
    StreamCapture out(stdout);
    EXPECT_EQ(hdtex_load(0x42, c.tw, c.th, &words), c.scale);
    const int ow = c.tw * c.scale, oh = c.th * c.scale;
    ASSERT_EQ(words.size(), static_cast<std::size_t>(ow * oh));
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // Nearest sampling with integer division: 128 pixels brought down to 96 send output
            // column 95 to 95 * 128 / 96 = 126. With 16 pixels spread over 32, columns 30 and 31
            // both read 15.
            const int px = std::min(x * c.pw / ow, c.pw - 1), py = std::min(y * c.ph / oh, c.ph - 1);
            ASSERT_EQ(words[static_cast<std::size_t>(y * ow + x)], 0xFF000000u | static_cast<u32>(px & 0xFF) << 16 |
                                                                        static_cast<u32>(py & 0xFF) << 8)
                << x << "," << y;
        }
    EXPECT_EQ(hdtex_stats().replaced, 1u);
    // The count is of the resampled words, not of the file's picture: 32 x 32 at scale 3 holds 96
    // * 96 * 4 = 36864 bytes, though the source is 128 x 96.
    EXPECT_EQ(hdtex_stats().held_bytes, static_cast<u64>(ow) * oh * 4);
    hdtex_reset_for_test();
}

// The smaller of the two side ratios decides: 128 / 32 = 4 and 96 / 32 = 3 give 3. A ratio of 16
// comes down to 8, and a picture smaller than its texture still gets scale 1.
INSTANTIATE_TEST_SUITE_P(Cases, HdScale,
                         testing::Values(ScaleCase{32, 32, 128, 96, 3}, ScaleCase{64, 64, 1024, 1024, 8},
                                         ScaleCase{32, 32, 16, 16, 1}, ScaleCase{8, 8, 16, 16, 2}));

TEST(HdLoad, ARegisteredReplacementWinsOverThePackFile) {
    TempDir dir;
    // The name is key 0x42 padded to sixteen digits, so the pack offers a blue picture for the key
    // that is registered with a green one below.
    write_png(dir.file("0000000000000042.png"), 8, 8, 0xFF0000FFu);
    write_png(dir.file("other.png"), 8, 8, 0xFF00FF00u);
    hdtex_reset_for_test();
    hdtex_init(1, dir.path().c_str());
    TextureReplacement r;
    r.key = 0x42;
    r.file = dir.file("other.png");
    hdtex_register_replacement(r);
    std::vector<u32> words;
    EXPECT_EQ(hdtex_load(0x42, 8, 8, &words), 1);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], 0xFF00FF00u);
    // A key with neither a registration nor a pack file returns 0 and counts as missing, not as a
    // failed load.
    EXPECT_EQ(hdtex_load(0x43, 8, 8, &words), 0);
    EXPECT_EQ(hdtex_stats().missing, 1u);
    hdtex_reset_for_test();
}

// A replacement whose data chunk claims 2 GB, or whose header claims a picture
// its data cannot hold, is refused with its line before the decoder allocates
// for the claim.
TEST(HdLoad, APictureClaimingMoreThanItHoldsIsRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        // Where the value is written. A PNG starts with 8 signature bytes and a 25-byte header
        // chunk, so 33 is the length field of the second chunk; 16 is the width inside the header
        // chunk.
        std::size_t at;
        u32 value;
        const char* line;
    } cases[] = {
        {"a chunk of 2 GB", 33, 0x7FFFFFF0u, ": PNG refused, a PNG chunk of 2147483632 bytes runs past the end of the file ("},
        {"8000 x 8000 from 8 x 8 pixels", 16, 8000, ": PNG refused, its "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_png(dir.file("claim.png"), 8, 8, 0xFF0000FFu);
        // Opened for update, so the rest of the valid file stays as it was; "wb" would empty it.
        std::FILE* f = std::fopen(dir.file("claim.png").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // PNG stores its numbers high byte first: 8000 = 0x1F40 is written as 00 00 1F 40.
        const u8 be[4] = {u8(c.value >> 24), u8(c.value >> 16), u8(c.value >> 8), u8(c.value)};
        std::fseek(f, static_cast<long>(c.at), SEEK_SET);
        std::fwrite(be, 1, 4, f);
        if (c.at == 16) std::fwrite(be, 1, 4, f);  // the height too
        // Closing flushes the patched bytes to disk before the loader opens the file.
        std::fclose(f);
        hdtex_reset_for_test();
        TextureReplacement r;
        r.key = 0x42;
        r.file = dir.file("claim.png");
        hdtex_register_replacement(r);
        StreamCapture out(stdout);
        // The high-water mark is cleared here so that the limit below measures this load alone.
        picture_reset_largest_allocation();
        std::vector<u32> words;
        EXPECT_EQ(hdtex_load(0x42, 8, 8, &words), 0);
        // Decoding 8000 x 8000 pixels at four bytes each would ask for 256,000,000 bytes; 64 KB is
        // ample for reading the small file and turning it down.
        EXPECT_LT(picture_largest_allocation(), std::size_t{64 << 10});
        EXPECT_EQ(hdtex_stats().load_failed, 1u);
        EXPECT_NE(out.text().find("[hdtex] 0000000000000042" + std::string(c.line)), std::string::npos) << out.text();
        hdtex_reset_for_test();
    }
}

// A resource pack's replacement picture that is such a file is refused with
// one line, and the texture keeps its own pixels.
TEST(HdLoad, ADamagedJpegIsRefusedWithOneLine) {
    TempDir dir;
    // The start of a JPEG, then a Huffman table before any frame whose
    // sixteen counts claim 16 x 17 = 272 codes.
    std::vector<u8> bad = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
    // The segment length 0x13 = 19 covers its own two bytes, the table byte and these sixteen
    // counts, so the segment itself is complete. Only the total is impossible, as a Huffman table
    // holds at most 256 codes.
    bad.insert(bad.end(), 16, 0x11);
    std::FILE* f = std::fopen(dir.file("bad.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bad.data(), 1, bad.size(), f);
    std::fclose(f);
    hdtex_reset_for_test();
    TextureReplacement r;
    r.key = 0x42;
    r.file = dir.file("bad.jpg");
    hdtex_register_replacement(r);
    StreamCapture out(stdout);
    std::vector<u32> words;
    EXPECT_EQ(hdtex_load(0x42, 8, 8, &words), 0);
    EXPECT_EQ(hdtex_stats().load_failed, 1u);
    const std::string text = out.text();
    EXPECT_NE(text.find("[hdtex] 0000000000000042: "), std::string::npos) << text;
    // Exactly one newline in the whole captured output: the refusal is reported once, with no
    // further line beside it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    hdtex_reset_for_test();
}

TEST_F(HdTextures, TwoPackPicturesReplaceTheirTexturesInTheRasterisedPicture) {
    const u32 a = direct_8x8(0x100, 0x001F);   // red
    const u32 b = direct_8x8(0x1000, 0x03E0);  // green
    const u32 c = direct_8x8(0x2000, 0x7C00);  // blue: its picture is corrupt
    const u32 d = direct_8x8(0x3000, 0x7FFF);  // white: its picture is oversized
    TempDir pack;
    // The key hashes the texel bytes, so the textures have to be in memory before a picture can be
    // named after one.
    write_png(pack.file(key_name(hdtex_texture_key(a, 0)) + ".png"), 16, 16, 0xFF123456u);
    write_png(pack.file(key_name(hdtex_texture_key(b, 0)) + ".png"), 32, 32, 0xFF654321u);
    // The eight signature bytes are right, so the file passes for a PNG by its start and fails on
    // what follows.
    pack.write(key_name(hdtex_texture_key(c, 0)) + ".png", "\x89PNG\r\n\x1a\n this is not a picture");
    // One side over the limit is enough to be refused, and a height of 1 keeps the file small.
    write_png(pack.file(key_name(hdtex_texture_key(d, 0)) + ".png"), kHdMaxPictureSide + 1, 1, 0xFF000000u);
    StreamCapture out(stdout);
    // The pictures are written first, since the folder is indexed by this call. All four names are
    // well formed, so the two bad files are found out only when their textures are bound.
    hdtex_init(1, pack.path().c_str());
    ASSERT_TRUE(hdtex_active());

    // Expected result per texture: 16 / 8 = 2 and 32 / 8 = 4 for the good pictures, while a
    // refused one leaves scale 1 and the texture's own colour.
    struct Want {
        u32 tex;
        int scale;
        u32 colour;
    } wants[] = {{a, 2, 0xFF123456u}, {b, 4, 0xFF654321u}, {c, 1, 0xFF0000FFu}, {d, 1, 0xFFFFFFFFu}};
    std::vector<u32> picture(rtest::kPixels, 0xFF000000u);
    render_set_scale_and_aspect(0.0, 0);
    for (const Want& w : wants) {
        bind(w.tex);
        const GxEngineState& s = gx_state();
        ASSERT_NE(s.tex_pixels, nullptr);
        EXPECT_EQ(s.tex_scale, w.scale);
        EXPECT_EQ(s.tex_width, 8 * w.scale);
        std::vector<FrameTriangle> list;
        rtest::rect(list, 10, 10, 60, 60, 0.5f, 0xFFFFFFFFu);
        for (FrameTriangle& t : list) {
            t.pixels = s.tex_pixels;
            t.tex_width = s.tex_width;
            t.tex_height = s.tex_height;
            // The coordinates set below stay in the texture's original 0 to 8 range whatever the
            // picture's size; this scale carries them to the larger picture.
            t.texel_scale = s.tex_scale;
            t.wrap = 3;
            for (FrameVertex& v : t.v) {
                // Maps the rectangle's 10 to 60 onto 0 to 8 texels, so the pixel checked at 35
                // samples at 25 / 50 * 8 = 4, the middle.
                v.s = (v.x - 10) / 50 * 8;
                v.t = (v.y - 10) / 50 * 8;
            }
        }
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        EXPECT_EQ(picture[rtest::at(35, 35)], w.colour) << std::hex << w.tex;
    }
    const std::string text = out.text();
    EXPECT_NE(text.find("[hdtex] " + key_name(hdtex_texture_key(c, 0)) + ": PNG would not load ("), std::string::npos)
        << text;
    EXPECT_NE(text.find("[hdtex] " + key_name(hdtex_texture_key(d, 0)) + ": PNG refused, 8193x1 is larger than 8192x8192"),
              std::string::npos)
        << text;
    EXPECT_EQ(hdtex_stats().load_failed, 2u);
    EXPECT_EQ(hdtex_stats().replaced, 2u);
}

TEST_F(HdTextures, TheDumpWritesEachTextureOnceWithItsIndexRowsUnderAHeaderPerRun) {
    const u32 a = direct_8x8(0x100, 0x001F);
    TempDir dir;
    // Text already in the index table has to survive: the run adds its header and rows after it.
    dir.write("index.tsv", "earlier run\n");
    env_set("VORNAX_HD_TEXTURES_DUMP", dir.file("dump").c_str());
    env_set("VORNAX_HD_TEXTURES_INDEX", dir.file("index.tsv").c_str());
    hdtex_init(0, "");
    // Both paths are taken over during hdtex_init, so the variables can go before the first bind
    // and cannot reach a later test.
    env_unset("VORNAX_HD_TEXTURES_DUMP");
    env_unset("VORNAX_HD_TEXTURES_INDEX");
    // The pack is disabled, yet the module counts as active because a dump is asked for.
    ASSERT_TRUE(hdtex_active());
    bind(a);
    // The flush and the engine reset drop the decoded copy, so the next bind meets the texture
    // afresh. The dump still has to remember its key and write neither a second file nor a second
    // row.
    texcache_flush();
    gx_reset();
    bind(a);
    const std::string key = key_name(hdtex_texture_key(a, 0));
    EXPECT_TRUE(dir.exists("dump/" + key + ".png"));
    EXPECT_EQ(list_files(dir.file("dump")).size(), 1u);
    EXPECT_EQ(hdtex_stats().dumped, 1u);
    const std::string want = "earlier run\n"
                             "name\tw\th\tfmt\tcolor0\tteximage\tplttbase\taddr\ttexsize\tpaladdr\tlegacy_name\n" +
                             key + "\t8\t8\t7\t0\t" + [&] {
                                 char b[80];
                                 // The row's tail: palette base 0, texel address 0x100, 8 * 8 * 2
                                 // = 128 bytes, palette address 0 and the alternate name. It takes
                                 // 47 characters, well inside the buffer.
                                 std::snprintf(b, sizeof b, "%08x\t0000\t00100\t128\t00000\t%016llx\n", a,
                                               static_cast<unsigned long long>(hdtex_alt_name(a, 0)));
                                 return std::string(b);
                             }();
    EXPECT_EQ(dir.read("index.tsv"), want);
    // Capture off: no dump, and no index row either.
    hdtex_set_capture(nullptr, false);
    // It has to be a texture not seen before; the first one would stay unwritten anyway under the
    // once-only rule.
    const u32 b = direct_8x8(0x1000, 0x03E0);
    bind(b);
    EXPECT_EQ(list_files(dir.file("dump")).size(), 1u);
    EXPECT_EQ(dir.read("index.tsv"), want);
}

}  // namespace
