// JPEG pictures through the shared decoder: the colour kinds a camera or an
// editor writes decode to their pixels, and damaged tables and scan floods are
// refused before any decoder reads them.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/picture/picture_file.h"

namespace {

using Bytes = std::vector<u8>;

// A JPEG of w x h pixels of `components` channels each, at quality 100;
// CMYK is written as Adobe's inverted form.
Bytes encode(int w, int h, J_COLOR_SPACE space, int components, const Bytes& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<u8*>(&samples[static_cast<std::size_t>(info.next_scanline) * w * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A smooth picture (JPEG keeps it within a few steps at quality 100).
u8 sample(int x, int y, int c) { return static_cast<u8>(40 + x * 4 + y * 3 + c * 30); }

TEST(JpegFile, EachColourKindDecodesToItsPixels) {
    constexpr int w = 24, h = 16;
    Bytes rgb, grey, cmyk;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) rgb.push_back(sample(x, y, c));
            grey.push_back(sample(x, y, 0));
            for (int c = 0; c < 3; ++c) cmyk.push_back(sample(x, y, c));
            cmyk.push_back(128);  // half the black: every colour at half
        }
    struct Case {
        const char* name;
        Bytes bytes;
        u32 (*want)(int x, int y);
    };
    const Case cases[] = {
        {"colour", encode(w, h, JCS_RGB, 3, rgb),
         [](int x, int y) { return 0xFF000000u | u32{sample(x, y, 0)} << 16 | u32{sample(x, y, 1)} << 8 | sample(x, y, 2); }},
        {"grey", encode(w, h, JCS_GRAYSCALE, 1, grey),
         [](int x, int y) { return 0xFF000000u | u32{sample(x, y, 0)} * 0x010101u; }},
        {"cmyk", encode(w, h, JCS_CMYK, 4, cmyk),
         [](int x, int y) {
             u32 word = 0xFF000000u;
             for (int c = 0; c < 3; ++c) word |= u32((sample(x, y, c) * 128 + 127) / 255) << (16 - 8 * c);
             return word;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureRgba p;
        std::string why;
        ASSERT_TRUE(picture_decode(c.bytes.data(), c.bytes.size(), PictureLimits{}, &p, &why)) << why;
        ASSERT_EQ(p.width(), w);
        ASSERT_EQ(p.height(), h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const u32 got = p.argb(x, y), want = c.want(x, y);
                ASSERT_EQ(got >> 24, 0xFFu);
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 4);
    }
}

// A file of the smallest JPEG form: the start, then one Huffman table before
// any frame, whose sixteen counts claim 16 x 17 = 272 codes.
Bytes table_of_272_codes() {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
    b.insert(b.end(), 16, 0x11);
    return b;
}

// A good JPEG (one scan) with `scans` more scan headers after it.
Bytes scan_flood(int scans) {
    Bytes grey(64, 0x80);
    Bytes b = encode(8, 8, JCS_GRAYSCALE, 1, grey);
    b.resize(b.size() - 2);  // its end marker
    for (int i = 0; i < scans; ++i) b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

TEST(JpegFile, DamagedTablesAndScanFloodsAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* why;
    };
    const Case cases[] = {
        {"a Huffman table of 272 codes before the frame", table_of_272_codes(), "a JPEG Huffman table claims 272 codes, more than 256"},
        {"a Huffman table cut short", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, "a JPEG Huffman table is cut short"},
        {"101 scans", scan_flood(100), "it has more than 100 JPEG scans"},
        {"a segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0x00}, "a JPEG segment runs past the end of the file"},
        {"no frame at all", {0xFF, 0xD8, 0xFF, 0xD9}, "its header cannot be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureRgba p;
        std::string why;
        int w = -1, h = -1;
        EXPECT_FALSE(picture_check(c.bytes.data(), c.bytes.size(), PictureLimits{}, &w, &h, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(picture_decode(c.bytes.data(), c.bytes.size(), PictureLimits{}, &p, &why));
        EXPECT_EQ(p.pixels(), nullptr);
    }
    // 100 scans is within the bound (the library then finds the scans bogus).
    const Bytes hundred = scan_flood(99);
    std::string why;
    picture_check(hundred.data(), hundred.size(), PictureLimits{}, nullptr, nullptr, &why);
    EXPECT_EQ(why.find("JPEG scans"), std::string::npos) << why;
}

}  // namespace
