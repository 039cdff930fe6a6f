// The display capture: sizes, offsets and the block bounds, refused requests,
// the sampling of scaled pictures, the pixel format, and the bank follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "render/capture/display_capture.h"
#include "render/picture/picture_geometry.h"

namespace {

u16 vram16(u32 address) {
    u16 v;
    std::memcpy(&v, reinterpret_cast<const void*>(std::uintptr_t{address}), 2);
    return v;
}

class DisplayCapture : public ::testing::Test {
protected:
    std::vector<u32> picture = std::vector<u32>(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    void SetUp() override {
        ASSERT_TRUE(io_init());
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06800000}), 0, 0x80000);
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06600000}), 0, 0x20000);
        for (u32 b = 0; b < 4; ++b) io_write(0x04000240 + b, 0x80, 1);
        // Pixel (x, y): red = x, green = y (low bytes), blue 0xF8.
        for (int y = 0; y < PICTURE_MAX_ROWS; ++y)
            for (int x = 0; x < PICTURE_STRIDE; ++x)
                picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] =
                    0xFF0000F8u | static_cast<u32>(x & 0xFF) << 16 | static_cast<u32>(y & 0xFF) << 8;
    }
    void TearDown() override { io_write(0x04000064, 0, 4); }
    static u16 word(u32 x, u32 y) { return static_cast<u16>((x >> 3) | (y >> 3) << 5 | 31u << 10 | 0x8000); }
};

TEST_F(DisplayCapture, OneShotCaptureOfBlockA) {
    const CaptureCounters before = capture_counters();
    io_write(0x04000064, 0x80000000u, 4);
    EXPECT_EQ(display_capture(picture.data(), 256, 192), 0);  // block A is block 0
    EXPECT_EQ(io_read(0x04000064, 4) & 0x80000000u, 0u) << "bit 31 reads back clear";
    EXPECT_EQ(vram16(0x06800000), word(0, 0));
    EXPECT_EQ(vram16(0x06800000 + 2 * (127 * 128 + 100)), word(100, 127));
    EXPECT_EQ(vram16(0x06800000 + 2 * 128 * 128), 0) << "128 x 128 only";
    const CaptureCounters after = capture_counters();
    EXPECT_EQ(after.captures, before.captures + 1);
    EXPECT_NE(after.hash, before.hash);
    // Nothing pending: nothing happens.
    EXPECT_EQ(display_capture(picture.data(), 256, 192), 0);
    EXPECT_EQ(capture_counters().captures, after.captures);
}

TEST_F(DisplayCapture, SizesOffsetsAndRefusals) {
    struct Case {
        u32 reg;
        int result;
        u32 probe;  // a word that must hold the capture (0: none)
    };
    const Case cases[] = {
        {0x80000000u | 3u << 20 | 1u << 18 | 1u << 16, 1, 0x06820000 + 0x8000 + 2 * (191 * 256 + 255)},
        {0x80000000u | 3u << 20 | 2u << 18 | 1u << 16, -1, 0},  // 0x10000 + 0x18000 passes the block
        {0x80000000u | 1u << 20 | 3u << 18 | 2u << 16, 2, 0x06840000 + 0x18000 + 2 * (63 * 256 + 255)},
        {0x80000000u | 1u << 29, -1, 0},                          // source B is not modelled
    };
    for (const Case& c : cases) {
        io_write(0x04000064, c.reg, 4);
        EXPECT_EQ(display_capture(picture.data(), 256, 192), c.result) << std::hex << c.reg;
        if (c.probe) {
            EXPECT_NE(vram16(c.probe), 0) << std::hex << c.reg;
        }
    }
    // A block not in LCDC mode is refused and left alone.
    io_write(0x04000243, 0x84, 1);
    io_write(0x04000064, 0x80000000u | 3u << 16, 4);
    EXPECT_EQ(display_capture(picture.data(), 256, 192), -1);
    EXPECT_EQ(vram16(0x06860000), 0);
    // No picture or no size.
    io_write(0x04000064, 0x80000000u, 4);
    EXPECT_EQ(display_capture(nullptr, 256, 192), -1);
    io_write(0x04000064, 0x80000000u, 4);
    EXPECT_EQ(display_capture(picture.data(), 0, 192), -1);
}

TEST_F(DisplayCapture, ScaledAndNarrowPicturesAreSampled) {
    io_write(0x04000064, 0x80000000u | 3u << 20, 4);
    ASSERT_EQ(display_capture(picture.data(), 1024, 768), 0);
    EXPECT_EQ(vram16(0x06800000 + 2 * (10 * 256 + 7)), word(28, 40)) << "every 4th pixel of every 4th row";
    // 340 x 192: columns j x 1, rows i x 1.
    io_write(0x04000064, 0x80000000u | 3u << 20, 4);
    ASSERT_EQ(display_capture(picture.data(), 340, 192), 0);
    EXPECT_EQ(vram16(0x06800000 + 2 * (10 * 256 + 200)), word(200, 10));
    // 128 x 96: column j x 128 / 256.
    io_write(0x04000064, 0x80000000u | 3u << 20, 4);
    ASSERT_EQ(display_capture(picture.data(), 128, 96), 0);
    EXPECT_EQ(vram16(0x06800000 + 2 * (191 * 256 + 255)), word(127, 95));
}

TEST_F(DisplayCapture, CapturedBlockFollowsItsBank) {
    io_write(0x04000064, 0x80000000u | 1u << 18 | 3u << 16, 4);  // block D at +0x8000, 128 x 128
    ASSERT_EQ(display_capture(picture.data(), 256, 192), 3);
    capture_bank_follow();  // first visit: the LCDC view is remembered
    EXPECT_EQ(vram16(0x06600000 + 0x8000), 0);
    io_write(0x04000243, 0x84, 1);  // engine B's sprite memory
    capture_bank_follow();
    EXPECT_EQ(vram16(0x06600000 + 0x8000), word(0, 0));
    EXPECT_EQ(vram16(0x06600000 + 0x8000 + 2 * (127 * 128 + 127)), word(127, 127));
    io_write(0x04000243, 0x80, 1);
}

}  // namespace
