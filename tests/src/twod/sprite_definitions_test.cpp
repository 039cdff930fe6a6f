// The sprite definitions of a block: each a run of OAM entries ended by the
// entry marked 0xFFFF in its second word's high half.
#include <gtest/gtest.h>

#include "src/twod/sprite_definitions.h"

namespace {

constexpr u32 kLast = 0xFFFF0000;

TEST(SpriteDefinitions, EachDefinitionStartsAfterThePreviousOnesLastEntry) {
    // Definition 0: entries 0-1; 1: entry 2; 2: entries 3-5; then a run without its end.
    const u32 block[7][2] = {{1, 0}, {2, kLast}, {3, kLast | 5}, {4, 0}, {5, 0}, {6, kLast}, {7, 0}};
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
    for (const auto& c : cases) {
        const void* def = sprite_definition(block, c.count, c.index);
        EXPECT_EQ(def, c.first < 0 ? nullptr : static_cast<const void*>(block + c.first)) << c.count << " " << c.index;
    }
    EXPECT_EQ(sprite_definition(nullptr, 4, 0), nullptr);
}

}  // namespace
