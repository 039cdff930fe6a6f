// The shared picture decoder: what it decodes, what it refuses before decoding
// (and at what cost: the decoder's largest allocation), and the front end's two
// loaders over it.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/picture/picture_file.h"
#include "tests/support/run_vornax.h"

namespace {

using Bytes = std::vector<u8>;

// w x h pixels, pixel (x, y) = R x*9, G y*7, B x^y, A 255 - x.
Bytes rgba_pattern(int w, int h) {
    // The cast comes first so that the size is computed in std::size_t and not in int.
    Bytes p(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            u8* q = &p[(static_cast<std::size_t>(y) * w + x) * 4];
            // Values wrap at 256, so a column past 28 starts red over: x 29 gives 261, stored as
            // 5. Alpha differs from 255 in all columns but the first, which shows up a decoder
            // that drops it.
            q[0] = u8(x * 9), q[1] = u8(y * 7), q[2] = u8(x ^ y), q[3] = u8(255 - x);
        }
    return p;
}

// The writer callback of stb_image_write. It may be called several times for one picture, so it
// adds to the end of the vector behind `context` and never replaces what is there.
void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
}

// With 3 channels the alpha byte of each pixel is left out before encoding, and the row stride
// shrinks with it to w * 3.
Bytes png(int w, int h, int channels = 4) {
    Bytes rgba = rgba_pattern(w, h), packed;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) packed.push_back(rgba[i + c]);
    Bytes out;
    stbi_write_png_to_func(append, &out, w, h, channels, packed.data(), w * channels);
    return out;
}
// Quality 90 is still lossy, so pixels decoded from this cannot be compared byte for byte. The
// temporary pattern lives until the writer has returned.
Bytes jpeg(int w, int h) {
    Bytes out;
    stbi_write_jpg_to_func(append, &out, w, h, 4, rgba_pattern(w, h).data(), 90);
    return out;
}
Bytes bmp(int w, int h) {
    Bytes out;
    stbi_write_bmp_to_func(append, &out, w, h, 4, rgba_pattern(w, h).data());
    return out;
}

void put_be32(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (24 - 8 * i));
}
void put_le32(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}
// The offset of the first chunk of that type in a PNG.
std::size_t png_chunk(const Bytes& b, const char* type) {
    // Chunks start after the 8-byte signature, and each takes 12 bytes (length, type, checksum)
    // plus its data. IHDR holds 13 bytes, so the second chunk is at 8 + 12 + 13 = 33. The result
    // is the offset of the length field; 0 means not found, since no chunk can start there.
    for (std::size_t at = 8; at + 8 <= b.size();) {
        if (std::memcmp(&b[at + 4], type, 4) == 0) return at;
        at += 12 + (u32{b[at]} << 24 | u32{b[at + 1]} << 16 | u32{b[at + 2]} << 8 | b[at + 3]);
    }
    return 0;
}
// Width and height are the first two fields of IHDR: 8 bytes of signature, 4 of length and 4 of
// type put them at 16 and 20. The chunk's checksum keeps its old value.
Bytes png_with_size(Bytes b, u32 w, u32 h) {
    put_be32(b, 16, w);
    put_be32(b, 20, h);
    return b;
}
// The JPEG's frame header (SOF0) with other sides.
Bytes jpeg_with_size(Bytes b, u16 w, u16 h) {
    // The scan starts after the two-byte start marker, and its bound keeps b[at + 8] inside the
    // file. Behind the marker come two bytes of length and one of precision, then the height at +5
    // and the width at +7, both big-endian.
    for (std::size_t at = 2; at + 9 < b.size(); ++at)
        if (b[at] == 0xFF && b[at + 1] == 0xC0) {
            b[at + 5] = u8(h >> 8), b[at + 6] = u8(h);
            b[at + 7] = u8(w >> 8), b[at + 8] = u8(w);
            return b;
        }
    ADD_FAILURE() << "no SOF0 in the JPEG";
    return b;
}

// A larger max_side lets a header get past the side limit, so that a later check has to refuse it.
PictureLimits png_only(int max_side = 4096) {
    PictureLimits l;
    l.formats = kPicturePng;
    l.max_side = max_side;
    return l;
}

TEST(PictureFile, EachFormatDecodesToItsPixels) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool exact;
    };
    const Case cases[] = {{"png rgba", png(17, 9), true},
                          {"png rgb", png(17, 9, 3), true},
                          {"bmp", bmp(17, 9), true},
                          {"jpeg", jpeg(17, 9), false}};
    const Bytes want = rgba_pattern(17, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the figure read after the decode belongs to this picture
        // and not to an earlier one. The decoded pixels alone take 17 * 9 * 4 = 612 bytes.
        picture_reset_largest_allocation();
        PictureRgba p;
        std::string why;
        ASSERT_TRUE(picture_decode(c.bytes.data(), c.bytes.size(), PictureLimits{}, &p, &why)) << why;
        ASSERT_EQ(p.width(), 17);
        ASSERT_EQ(p.height(), 9);
        // The allocation hook sees the decoder's buffers (the figure the
        // refusal cases rely on).
        EXPECT_GE(picture_largest_allocation(), std::size_t{17 * 9 * 4});
        // For the lossy JPEG the sides and the allocation figure are the whole test.
        if (!c.exact) continue;
        const bool alpha = std::string(c.name) != "png rgb";
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) {
                const u8* w = &want[(static_cast<std::size_t>(y) * 17 + x) * 4];
                // Pixel (16, 8) has R 0x90, G 0x38, B 0x18 and A 0xEF, so 0xEF903818 is expected;
                // from the PNG without alpha it is 0xFF903818, fully opaque.
                const u32 argb = (alpha ? u32{w[3]} : 0xFFu) << 24 | u32{w[0]} << 16 | u32{w[1]} << 8 | w[2];
                ASSERT_EQ(p.argb(x, y), argb) << x << "," << y;
            }
    }
}

// Each of these is refused before the decoder allocates anything of the size
// its header claims.
TEST(PictureFile, FilesThatClaimMoreThanTheyHoldAreRefusedBeforeDecoding) {
    Bytes two_gb = png(1, 64);
    put_be32(two_gb, png_chunk(two_gb, "IDAT"), 0x7FFFFFF0u);
    Bytes past_limit = two_gb;
    // Finding IDAT again works although its length is already false: the walk returns on the type
    // before it uses that length. The new value would be negative in a signed 32-bit integer.
    put_be32(past_limit, png_chunk(past_limit, "IDAT"), 0x90000000u);
    Bytes no_end = png(16, 16);
    // Cut exactly at a chunk boundary, so no chunk runs past the end and the missing IEND is the
    // one thing wrong.
    no_end.resize(png_chunk(no_end, "IEND"));
    Bytes bmp_tall = bmp(16, 16);
    // The height of a BMP is at 22: 14 bytes of file header, then 4 of header size and 4 of width.
    put_le32(bmp_tall, 22, 4000);
    struct Case {
        const char* name;
        Bytes bytes;
        PictureLimits limits;
        const char* why;
    };
    // Each `why` is a part of the expected message, so a case also proves which check refused the
    // file. 4097 is one past the default side limit, 4096 x 4096 just passes it and has to fail on
    // its data, and 10000 x 11250 gets a limit of 16384 for the same reason.
    const Case cases[] = {
        {"a data chunk claiming 2 GB", two_gb, PictureLimits{},
         "a PNG chunk of 2147483632 bytes runs past the end of the file"},
        {"a chunk length past 2^31", past_limit, PictureLimits{}, "a PNG chunk of 2415919104 bytes runs past"},
        {"a chunk list without its end", no_end, PictureLimits{}, "its PNG chunk list ends before its IEND chunk"},
        {"4097 a side", png_with_size(png(16, 16), 4097, 16), PictureLimits{},
         "its header claims 4097x16, more than 4096 a side"},
        {"16 x 16 pixels of data for 4096 x 4096", png_with_size(png(16, 16), 4096, 4096), PictureLimits{},
         "bytes of PNG data cannot hold the 4096x4096 its header claims"},
        {"10000 x 11250 in a small file", png_with_size(png(16, 16), 10000, 11250), png_only(16384),
         "cannot hold the 10000x11250"},
        {"a JPEG of 4000 x 4000 in a few hundred bytes", jpeg_with_size(jpeg(16, 16), 4000, 4000), PictureLimits{},
         "its JPEG header claims"},
        {"a BMP of 4000 rows holding 16", bmp_tall, PictureLimits{}, "rows its BMP header claims"},
        {"a JPEG where only PNG is taken", jpeg(16, 16), png_only(), "it is not a PNG picture"},
        {"no picture", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, PictureLimits{},
         "it is not a PNG, JPEG or BMP picture"},
        {"a PNG signature and nothing else", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0},
         PictureLimits{}, "its header cannot be read"},
        {"nothing", Bytes{}, PictureLimits{}, "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture_reset_largest_allocation();
        PictureRgba p;
        std::string why;
        EXPECT_FALSE(picture_decode(c.bytes.data(), c.bytes.size(), c.limits, &p, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(p.pixels(), nullptr);
        // The bound is 65536 bytes, while 4000 x 4000 pixels decoded to RGBA would take
        // 64,000,000.
        EXPECT_LT(picture_largest_allocation(), std::size_t{64 << 10});
    }
}

// A refused size is still written to w and h, so a caller can name it: 5000 is over the limit of
// 4096, yet both sides come back.
TEST(PictureFile, TheCheckReportsTheHeadersSizeWithoutDecoding) {
    const Bytes b = png_with_size(png(16, 16), 5000, 7);
    int w = 0, h = 0;
    picture_reset_largest_allocation();
    EXPECT_FALSE(picture_check(b.data(), b.size(), PictureLimits{}, &w, &h));
    EXPECT_EQ(w, 5000);
    EXPECT_EQ(h, 7);
    EXPECT_LT(picture_largest_allocation(), std::size_t{64 << 10});
    const Bytes good = png(30, 20);
    EXPECT_TRUE(picture_check(good.data(), good.size(), PictureLimits{}, &w, &h));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
}

TEST(PictureLoaders, AFileIsScaledToCoverWithItsCentreKept) {
    TempDir dir;
    // 100 x 50, left half red, right half blue: at 512 x 384 the scale is
    // 7.68 and the crop takes equally from both sides, so the middle column is
    // where red turns blue.
    std::vector<u8> rgba(100 * 50 * 4);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            u8* q = &rgba[(static_cast<std::size_t>(y) * 100 + x) * 4];
            // Alpha 10 in the file makes the forced 255 in the loaded picture visible.
            q[0] = x < 50 ? 255 : 0, q[1] = 0, q[2] = x < 50 ? 0 : 255, q[3] = 10;
        }
    const std::string path = dir.file("wide.png");
    ASSERT_TRUE(stbi_write_png(path.c_str(), 100, 50, 4, rgba.data(), 400));
    std::vector<u32> out;
    ASSERT_TRUE(image_load_file(path.c_str(), &out, 512, 384));
    ASSERT_EQ(out.size(), 512u * 384u);
    EXPECT_EQ(out[0], 0xFFFF0000u);         // alpha forced to 255
    EXPECT_EQ(out[511], 0xFF0000FFu);
    // The picture is scaled to 768 x 384 and loses 128 columns on each side. The centre of column
    // 250 falls at source x 378.5 / 7.68 = 49.3 and that of column 262 at 50.8, on either side of
    // the seam at 50.
    EXPECT_EQ(out[200 * 512 + 250], 0xFFFF0000u);
    EXPECT_EQ(out[200 * 512 + 262], 0xFF0000FFu);
    // The blend column sits at the middle: columns mirror around it.
    for (int x = 240; x < 256; ++x) {
        // Red at column x has to equal blue at column 511 - x, down to the pair 255 and 256 at the
        // seam. A crop that is off by one column breaks this.
        const u32 l = out[100 * 512 + x], r = out[100 * 512 + 511 - x];
        EXPECT_EQ((l >> 16) & 0xFF, r & 0xFF) << x;
    }
}

TEST(PictureLoaders, RefusalsOfTheFileLoaderAndTheMemoryDecoder) {
    TempDir dir;
    std::vector<u32> out;
    EXPECT_FALSE(image_load_file(dir.file("missing.png").c_str(), &out, 64, 64));
    EXPECT_STREQ(picture_failure_reason(), "can't fopen");
    const Bytes good = png(20, 10);
    const std::string path = dir.file("good.png");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(good.data(), 1, good.size(), f);
    std::fclose(f);
    // The file is good, so just the target size can cause these refusals: 0 is below the range,
    // 4097 above it, and 4096 x 1 is still accepted.
    EXPECT_FALSE(image_load_file(path.c_str(), &out, 0, 64));
    EXPECT_FALSE(image_load_file(path.c_str(), &out, 64, 4097));
    EXPECT_TRUE(image_load_file(path.c_str(), &out, 4096, 1));

    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_memory(good.data(), good.size(), &out, &w, &h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    ASSERT_EQ(out.size(), 200u);
    // Pixel (5, 3) is 0xFA2D1506. The memory decoder keeps the picture's own size and alpha, where
    // the file loader scales and forces alpha to 255.
    EXPECT_EQ(out[3 * 20 + 5], (255u - 5) << 24 | (5u * 9) << 16 | (3u * 7) << 8 | (5u ^ 3u));  // alpha kept
    const Bytes wide = png_with_size(png(16, 16), 4097, 16);
    EXPECT_FALSE(image_decode_memory(wide.data(), wide.size(), &out, &w, &h));
    EXPECT_FALSE(image_decode_memory(nullptr, 0, &out, &w, &h));
}

}  // namespace
