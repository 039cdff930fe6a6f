// Large zeroed blocks: zero, aligned to the large page, the caller's whole,
// apart from each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/large_block.h"

namespace {

// Requests blocks of several sizes and checks that each starts on a 2 MiB boundary, reads as zero,
// can be written to its end and does not overlap the one before.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

TEST(LargeBlock, BlocksAreZeroAlignedWritableAndApart) {
    // The sizes straddle the large page by one byte either way; the last, 4202560 bytes, runs
    // slightly past two of them.
    const std::size_t sizes[] = {1, 4096, kLargePage - 1, kLargePage, kLargePage + 1, 5472 * 768 + 64};
    unsigned char* previous = nullptr;
    std::size_t previous_size = 0;
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(large_block_zeroed(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0u);
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < size; ++i) nonzero += block[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        // A non-zero fill makes any memory shared with the next block show up in its zero check.
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5);
        if (previous) {
            // The block before is untouched by this one's writes.
            EXPECT_TRUE(block + size <= previous || previous + previous_size <= block);
            EXPECT_EQ(previous[0], 0xA5);
            EXPECT_EQ(previous[previous_size - 1], 0xA5);
        }
        previous = block;
        previous_size = size;
    }
}

TEST(LargeBlock, ASizeNoMemoryCanHoldIsRefused) {
    EXPECT_EQ(large_block_zeroed(static_cast<std::size_t>(-1) / 2), nullptr);
}

}  // namespace
