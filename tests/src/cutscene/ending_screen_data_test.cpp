// The ending screens' sprite blocks: definition i is the run after the i-th
// last entry, and a block that ends inside a run has no definition there.
#include <gtest/gtest.h>

#include "src/cutscene/ending_screen_data.h"

namespace {

constexpr u16 kEnd = 0xFFFF;

TEST(EndingSpriteBlocks, EachDefinitionIsTheRunAfterTheLastEntryBeforeIt) {
    // Runs of 1, 3 and 2 entries, then a run cut short by the block's end.
    const u16 block[7][4] = {{1, 0, 0, kEnd}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, kEnd},
                             {5, 0, 0, 0},    {6, 0, 0, kEnd}, {7, 0, 0, 0}};
    struct Case {
        u32 count, index;
        int first;  // the first entry of the definition; -1: none
    } cases[] = {
        {7, 0, 0}, {7, 1, 1}, {7, 2, 4}, {7, 3, -1}, {7, 9, -1},
        // A block cut inside the second run: only the first is whole.
        {3, 0, 0}, {3, 1, -1}, {0, 0, -1},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        const void* d = cutscene_sprite_in_block(block, c.count, c.index);
        EXPECT_EQ(d, c.first < 0 ? nullptr : static_cast<const void*>(block[c.first])) << c.count << " " << c.index;
    }
    EXPECT_EQ(cutscene_sprite_in_block(nullptr, 4, 0), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[ending] a sprite block ends inside a definition: its later sprites are not drawn\n");
}

}  // namespace
