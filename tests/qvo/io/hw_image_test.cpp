// The hardware snapshot image of palette, video memory and OAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fixed_memory.h"
#include "platform/write_watch.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"

namespace {

// Checks that the hardware image is a flat copy of palette, video memory and OAM. The tests reach
// those ranges through raw pointers, so io_init must have mapped them first. One pattern is saved,
// overwritten by another and restored, and the write watch then shows what the restore did to
// change tracking.
unsigned char* range(u32 base) { return reinterpret_cast<unsigned char*>(std::uintptr_t{base}); }

void fill_pattern(unsigned seed) {
    const u32 bases[3] = {0x05000000, 0x06000000, 0x07000000};
    const u32 sizes[3] = {0x800, 0x900000, 0x800};
    for (int r = 0; r < 3; ++r)
        for (u32 i = 0; i < sizes[r]; i += 4) {
            // The multiplier is odd, so within one fill no two addresses get the same word, and a
            // misplaced block shows up. Seeds 1 and 2 differ in every word.
            const u32 word = (bases[r] + i) * 2654435761u + seed;
            std::memcpy(range(bases[r]) + i, &word, 4);
        }
}

std::vector<unsigned char> current_image() {
    std::vector<unsigned char> image;
    image.insert(image.end(), range(0x05000000), range(0x05000000) + 0x800);
    image.insert(image.end(), range(0x06000000), range(0x06000000) + 0x900000);
    image.insert(image.end(), range(0x07000000), range(0x07000000) + 0x800);
    return image;
}

TEST(HwImage, SaveThenRestoreLeavesTheThreeRangesByteIdentical) {
    ASSERT_TRUE(io_init());
    // 0x800 + 0x900000 + 0x800 = 2048 + 9437184 + 2048 = 9441280 bytes.
    ASSERT_EQ(io_hw_image_size(), 9441280u);
    fill_pattern(1);
    const std::vector<unsigned char> before = current_image();
    std::vector<unsigned char> saved(io_hw_image_size());
    io_hw_image_save(saved.data());
    EXPECT_TRUE(saved == before) << "palette, video memory and OAM in that order";

    ASSERT_TRUE(write_watch_reset(range(0x06000000), 0x900000));
    fill_pattern(2);
    ASSERT_FALSE(current_image() == before);
    io_hw_image_restore(saved.data());
    EXPECT_TRUE(current_image() == before);

    // The restore puts back exactly the bytes tracking started from.
    void* pages[8];
    std::size_t count = 0;
    // fill_pattern(2) touched these pages after the reset, so a count of 0 means the restore also
    // cleared the tracking, not just the bytes.
    ASSERT_TRUE(write_watch_get(range(0x06000000), 0x900000, pages, 8, &count, false));
    EXPECT_EQ(count, 0u);
}

TEST(HwImage, ThereIsNoImageWithoutVideoMemory) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // One 4 KiB block inside 06000000..06900000 is enough to lose the whole range.
        c.expect(fixed_reserve(0x06400000, 0x1000, MemProt::ReadWrite), "occupy part of video memory");
        io_reserve_fixed_ranges(1);
        c.eq(io_hw_image_size(), 0u, "size");
        void* base = nullptr;
        std::size_t size = 0;
        c.eq(io_watched_region(1, &base, &size), 0, "video memory is not a watched region");
        c.eq(io_watched_region(0, &base, &size), 1, "palette still is");
    });
}

}  // namespace
