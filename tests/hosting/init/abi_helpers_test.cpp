// The runtime helpers of the game's code.
#include <climits>
#include <cstring>

#include "hosting/init/abi_helpers.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"
#include "tests/support/fresh_process.h"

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

// The game heap, as these tests give it: a real expanding heap over a low
// region of its own, or a heap too small for the block asked for.
struct CountedArrays : ::testing::Test {
    static constexpr u32 kRegion = 4096;
    u8* region = static_cast<u8*>(low_map(kRegion));
    Heap* heap = nullptr;
    void SetUp() override {
        ASSERT_NE(region, nullptr);
        heap = ExpandingHeap::CreateInPlace(region, kRegion);
        ASSERT_NE(heap, nullptr);
        // A heap that answers a refusal with null rather than stopping the game.
        heap->flags &= ~kHeapCrashOnFailure;
        Memory::gameHeapPtr() = heap;
    }
    void TearDown() override {
        Memory::gameHeapPtr() = nullptr;
        allocator_root_list().Init(offsetof(AllocatorHead, link));
    }
    u32 free_bytes() const { return heap_total_free(heap); }
};

TEST_F(CountedArrays, CountedArraysFromTheGameHeap) {
    g_calls.clear();
    const u32 before = free_bytes();
    u8* first = static_cast<u8*>(array_new_counted(3, 16, 16, ctor));
    ASSERT_NE(first, nullptr);
    // The block holds the header and three elements: 64 bytes behind the heap's own 16-byte block head.
    EXPECT_EQ(before - free_bytes(), 3u * 16 + 16 + 16);
    u32 head[2];
    std::memcpy(head, first - 16, 8);
    EXPECT_EQ(head[0], 16u);
    EXPECT_EQ(head[1], 3u);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_NE(array_new_counted(2, 8, 8, nullptr), nullptr);
    // More than the heap holds: refused, and no element constructed.
    g_calls.clear();
    EXPECT_EQ(array_new_counted(kRegion / 8, 8, 8, ctor), nullptr);
    EXPECT_TRUE(g_calls.empty());
    // Sizes the 32-bit heap cannot be asked for, and a header without room for its two words.
    EXPECT_EQ(array_new_counted(0x10000, 0x10000, 8, nullptr), nullptr);
    EXPECT_EQ(array_new_counted(-1, 8, 8, nullptr), nullptr);
    EXPECT_EQ(array_new_counted(1, 8, 4, nullptr), nullptr);
}

TEST_F(CountedArrays, NoGameHeapNoArray) {
    Memory::gameHeapPtr() = nullptr;
    EXPECT_EQ(array_new_counted(1, 8, 8, nullptr), nullptr);
}

}  // namespace
