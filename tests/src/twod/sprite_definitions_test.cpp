// The sprite definitions of a block: definition i is the run after the i-th
// last entry (the entry whose closing halfword is 0xFFFF), and a block that
// ends inside a run has no definition there, which is told once.
#include <gtest/gtest.h>

#include <string>

#include "src/twod/sprite_definitions.h"

namespace {

constexpr u16 kEnd = kSpriteLastEntry;

TEST(SpriteDefinitions, EachDefinitionStartsAfterThePreviousOnesLastEntry) {
    // Runs of 2, 1 and 3 entries, then a run cut short by the block's end.
    const SpriteEntry block[7] = {{1, 0, 0, 0}, {2, 0, 0, kEnd}, {3, 0, 5, kEnd}, {4, 0, 0, 0},
                                  {5, 0, 0, 0}, {6, 0, 0, kEnd}, {7, 0, 0, 0}};
    const struct {
        u32 count;
        u32 index;
        int first;  // the entry the definition starts at, -1: none
    } cases[] = {
        {7, 0, 0}, {7, 1, 2}, {7, 2, 3},
        {7, 3, -1},  // the last run never ends inside the block
        {7, 9, -1}, {5, 2, -1},  // the block cut before definition 2's end
        {2, 0, 0}, {1, 0, -1}, {0, 0, -1},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        const SpriteEntry* def = sprite_block_definition(block, c.count, c.index);
        EXPECT_EQ(def, c.first < 0 ? nullptr : block + c.first) << c.count << " " << c.index;
    }
    EXPECT_EQ(sprite_block_definition(nullptr, 4, 0), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[oam] a sprite block ends inside a definition: its later sprites are not drawn\n");
}

}  // namespace
