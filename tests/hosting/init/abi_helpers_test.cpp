// The runtime helpers of the game's code.
#include <climits>

#include "hal/memory/game_heap.h"
#include "hosting/init/abi_helpers.h"
#include "tests/support/fresh_process.h"

// The game heap, as these tests give it: a block of its own, or a refusal.
alignas(16) u8 g_heap_block[256];
bool g_heap_refuses = false;
u32 g_heap_asked = 0;
void* game_heap() { return g_heap_block; }
namespace Memory {
void* AllocFromHeap(u32 size, s32, Heap* heap) {
    g_heap_asked = size;
    if (g_heap_refuses || heap != reinterpret_cast<Heap*>(g_heap_block) || size > sizeof g_heap_block) return nullptr;
    return g_heap_block;
}
}  // namespace Memory

namespace {

TEST(AbiHelpers, DivisionOrZero) {
    struct Case {
        s32 a, b, want;
    } cases[] = {{7, 0, 0}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {0, 5, 0}, {INT_MIN, -1, INT_MIN}, {INT_MIN, 1, INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(abi_div_or_zero(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(AbiHelpers, MatrixCopyForwardWhenTheRangesOverlap) {
    u32 words[16];
    for (u32 i = 0; i < 16; ++i) words[i] = 100 + i;
    mtx43_copy(words, words + 1);  // the destination one word later: copying forward repeats the first word
    for (u32 i = 1; i <= 12; ++i) EXPECT_EQ(words[i], 100u) << i;
    EXPECT_EQ(words[13], 113u);
    for (u32 i = 0; i < 16; ++i) words[i] = 100 + i;
    mtx43_copy(words + 1, words);  // the other way: the shifted words
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(words[i], 101 + i) << i;
    u32 a[12], b[12];
    for (u32 i = 0; i < 12; ++i) a[i] = i * 7;
    mtx43_copy(a, b);
    EXPECT_EQ(std::memcmp(a, b, 48), 0);
}

TEST(AbiHelpers, RotationAboutY) {
    s32 m[12];
    std::memset(m, 0x55, sizeof m);
    mtx43_rot_y(m, 0x0800, 0x0DDB);
    const s32 want[12] = {0x0DDB, 0, -0x0800, 0, 0x1000, 0, 0x0800, 0, 0x0DDB, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], want[i]) << i;
}

std::vector<std::pair<char, int>> g_calls;
void ctor(void* e) { g_calls.push_back({'c', *static_cast<u8*>(e)}); }
void dtor(void* e) { g_calls.push_back({'d', *static_cast<u8*>(e)}); }

TEST(AbiHelpers, ArraysConstructUpAndDestructDown) {
    u8 array[4 * 8];
    for (int i = 0; i < 4; ++i) array[i * 8] = static_cast<u8>(i);
    g_calls.clear();
    abi_construct_array(array, 4, 8, ctor);
    abi_destruct_array(array, 4, 8, dtor);
    const std::vector<std::pair<char, int>> want = {{'c', 0}, {'c', 1}, {'c', 2}, {'c', 3},
                                                    {'d', 3}, {'d', 2}, {'d', 1}, {'d', 0}};
    EXPECT_EQ(g_calls, want);
    g_calls.clear();
    abi_construct_array(array, 0, 8, ctor);
    abi_construct_array(array, -3, 8, ctor);
    abi_destruct_array(array, -1, 8, dtor);
    abi_destruct_array(nullptr, 4, 8, dtor);
    abi_destruct_array(array, 4, 8, nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST(AbiHelpers, CountedArraysFromTheGameHeap) {
    g_calls.clear();
    g_heap_refuses = false;
    std::memset(g_heap_block, 0, sizeof g_heap_block);
    u8* first = static_cast<u8*>(array_new_counted(3, 16, 16, ctor));
    EXPECT_EQ(first, g_heap_block + 16);
    EXPECT_EQ(g_heap_asked, 3u * 16 + 16);
    u32 head[2];
    std::memcpy(head, g_heap_block, 8);
    EXPECT_EQ(head[0], 16u);
    EXPECT_EQ(head[1], 3u);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_NE(array_new_counted(2, 8, 8, nullptr), nullptr);
    g_heap_refuses = true;
    EXPECT_EQ(array_new_counted(1, 8, 8, ctor), nullptr);
    g_heap_refuses = false;
    // Sizes the 32-bit heap cannot be asked for, and a header without room for its two words.
    EXPECT_EQ(array_new_counted(0x10000, 0x10000, 8, nullptr), nullptr);
    EXPECT_EQ(array_new_counted(-1, 8, 8, nullptr), nullptr);
    EXPECT_EQ(array_new_counted(1, 8, 4, nullptr), nullptr);
}

}  // namespace
