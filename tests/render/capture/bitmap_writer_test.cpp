// The bitmap writers: the header and row layout of the files, padding of odd
// widths, and that a failed write reports false and leaves no file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "render/capture/bitmap_writer.h"
#include "render/picture/picture_geometry.h"

namespace {

namespace fs = std::filesystem;

// The top byte is widened before its shift, because a byte of 0x80 or more moved up 24 bits would
// not fit a signed int. The index is not checked, so `at + 3` must lie inside the vector.
u32 le32(const std::vector<u8>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

// A file that cannot be opened gives an empty vector, which the callers' size checks then report.
std::vector<u8> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BitmapWriter : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vornax_bmp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The armed failure point and the picture scale outlive a test object, so they are reset
        // here before the next test in the same process runs.
        atomic_replace_fail_next("");
        render_set_scale_and_aspect(0.0, 0);
        fs::remove_all(dir);
    }
};

TEST_F(BitmapWriter, HeaderAndRowsForSeveralWidths) {
    struct Case {
        int width, height;
        u32 row_bytes;
    };
    // Rows are rounded up to a multiple of 4 bytes: 682 x 3 = 2046 becomes 2048, 1 x 3 becomes 4,
    // 3 x 3 = 9 becomes 12, and 256 x 3 = 768 needs no padding.
    for (const Case c : {Case{256, 192, 768}, Case{682, 3, 682 * 3 + 2}, Case{1, 1, 4}, Case{3, 2, 12}}) {
        std::vector<u32> px(static_cast<std::size_t>(c.width) * c.height);
        // Spreads the index over all three colour bytes, so swapped channels or shifted rows show.
        // Pixel 1 is 0x9E3779B1 >> 8 under full alpha, 0xFF9E3779.
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<u32>(i * 2654435761u) >> 8;
        const fs::path file = dir / "p.bmp";
        ASSERT_TRUE(bmp_write_file(file.c_str(), px.data(), c.width, c.height)) << c.width;
        const auto b = slurp(file);
        const u32 image = c.row_bytes * static_cast<u32>(c.height);
        // Must stop the test on a short file, since the reads below index the bytes unchecked.
        ASSERT_EQ(b.size(), 54u + image) << c.width;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), 54u + image);
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), static_cast<u32>(c.width));
        EXPECT_EQ(le32(b, 22), static_cast<u32>(c.height));
        EXPECT_EQ(b[26] | b[27] << 8, 1);
        EXPECT_EQ(b[28] | b[29] << 8, 24);
        EXPECT_EQ(le32(b, 34), image);
        // The file's first row is the picture's bottom row, blue first.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; x += (c.width > 8 ? 97 : 1)) {
                // For 192 rows, file row 0 is compared with picture row 191. Wide pictures are
                // sampled at every 97th column, so 256 gives columns 0, 97 and 194.
                const u32 p = px[static_cast<std::size_t>(c.height - 1 - y) * c.width + x];
                const std::size_t at = 54 + y * c.row_bytes + x * 3u;
                EXPECT_EQ(b[at], static_cast<u8>(p));
                EXPECT_EQ(b[at + 1], static_cast<u8>(p >> 8));
                EXPECT_EQ(b[at + 2], static_cast<u8>(p >> 16));
            }
    }
}

TEST_F(BitmapWriter, SubScreenFileHasFixedSize) {
    std::vector<u32> sub(256 * 192, 0xFF123456u);
    const fs::path file = dir / "sub_screen.bmp";
    ASSERT_TRUE(sub_screen_bmp_write(file.c_str(), sub.data()));
    const auto b = slurp(file);
    // 256 x 192 x 3 = 147456 bytes of pixels (0x24000) plus the 54 header bytes.
    EXPECT_EQ(b.size(), 147510u);
    EXPECT_EQ(le32(b, 34), 0x24000u);
}

TEST_F(BitmapWriter, HostPictureUsesCurrentSizeAndStride) {
    render_set_scale_and_aspect(16.0 / 9.0, 1);  // 340 x 192
    std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF000000u);
    // The marker sits at the last visible column of a row that is PICTURE_STRIDE long in memory. A
    // writer that stepped by the visible width would miss it.
    picture[static_cast<std::size_t>(191) * PICTURE_STRIDE + 339] = 0xFFABCDEFu;  // bottom-right
    const fs::path file = dir / "shot.bmp";
    ASSERT_TRUE(ppu_write_bmp(file.c_str(), picture.data()));
    const auto b = slurp(file);
    EXPECT_EQ(le32(b, 18), 340u);
    EXPECT_EQ(le32(b, 22), 192u);
    ASSERT_EQ(b.size(), 54u + 340u * 3u * 192u);
    // Row 191 comes first in the file and 340 x 3 = 1020 needs no padding, so the marker's blue is
    // at 54 + 1017 and its red two bytes on.
    EXPECT_EQ(b[54 + 339 * 3], 0xEF);
    EXPECT_EQ(b[54 + 339 * 3 + 2], 0xAB);
}

TEST_F(BitmapWriter, InvalidArgumentsAndFailedWritesReportFalse) {
    std::vector<u32> px(16, 0xFFFFFFFFu);
    const fs::path file = dir / "x.bmp";
    EXPECT_FALSE(bmp_write_file(file.c_str(), nullptr, 4, 4));
    EXPECT_FALSE(bmp_write_file(file.c_str(), px.data(), 0, 4));
    EXPECT_FALSE(bmp_write_file(file.c_str(), px.data(), 4, -1));
    EXPECT_FALSE(bmp_write_file((dir / "no" / "such" / "x.bmp").c_str(), px.data(), 4, 4));
    EXPECT_FALSE(sub_screen_bmp_write(file.c_str(), nullptr));
    EXPECT_FALSE(fs::exists(file));
    for (const char* point : {"open", "write", "fsync", "rename"}) {
        // Armed again on each pass, since it covers only the next write. No earlier call has
        // created the file, so finding it would mean a failed write had put it there.
        atomic_replace_fail_next(point);
        EXPECT_FALSE(bmp_write_file(file.c_str(), px.data(), 4, 4)) << point;
        EXPECT_FALSE(fs::exists(file)) << point;
    }
    // Looks at the whole directory and not just x.bmp, so a temporary file under another name, or
    // a created "no" folder, is caught as well.
    for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
