// The 32-bit pointer rule: fields are 4 bytes, low addresses fit, high ones stop
// the process.
#include <gtest/gtest.h>

#include <cstddef>
#include <sys/mman.h>

#include "hosting/p32.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"

namespace {

// Checks that a pointer stored in a 32-bit field comes back unchanged, for heap nodes, the image's
// static data and code, and a local on a low stack. An address above 4 GiB must end the process
// instead of being cut short, and conversions between fields must follow the class hierarchy. The
// last test covers the low allocator itself: the range, alignment, zeroing and reuse of its
// blocks.
struct Node {
    P32<Node> next;
    u16 id;
    u16 flags;
    P32<void> data;
    Fn32<int(Node*)> step;
    u64 stamp;  // 8-aligned as on the console
};
// The fields lie at 0, 4, 6, 8, 12 and 16, so the 24 bytes hold no padding; an 8-byte pointer in
// any of them would move what follows.
static_assert(sizeof(Node) == 24);
static_assert(offsetof(Node, data) == 8);
static_assert(offsetof(Node, step) == 12);
static_assert(offsetof(Node, stamp) == 16);

int step_function(Node* n) { return n->id * 2; }
int g_static_word = 7;

TEST(P32, RoundTripsLowPointers) {
    Node* a = low_new<Node>();
    Node* b = low_new<Node>();
    a->next = b;
    a->id = 3;
    a->step = step_function;
    a->data = &g_static_word;
    EXPECT_EQ(a->next.get(), b);
    EXPECT_EQ(static_cast<Node*>(a->next), b);
    EXPECT_TRUE(a->next);
    EXPECT_FALSE(b->next);  // low memory comes zeroed
    EXPECT_EQ(a->step(a), 6);
    EXPECT_EQ(*static_cast<int*>(a->data.get()), 7);
    low_delete(a);
    low_delete(b);
}

TEST(P32, StaticDataAndCodeOfTheImageAreLow) {
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(&g_static_word), 0xFFFFFFFFu);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(&step_function), 0xFFFFFFFFu);
}

TEST(P32Death, PointerAbove4GiBIsRefused) {
    // Without MAP_FIXED the address is a hint, so the assertions below check that the kernel
    // really chose a place above 4 GiB.
    void* high = mmap(reinterpret_cast<void*>(0x7f0000000000ull), 4096, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(high, MAP_FAILED);
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(high), 0xFFFFFFFFu);
    EXPECT_DEATH({ P32<int> p(static_cast<int*>(high)); (void)p; }, "FATAL: pointer .* does not fit in a 32-bit field");
    munmap(high, 4096);
}

// Reads the local back through the field while its frame is live. The raw word goes out to the
// caller, which may test the address but not follow it, as the frame is gone by then.
int store_local_address(void* out) {
    int local = 42;
    P32<int> field(&local);
    *static_cast<u32*>(out) = field.raw;
    return *field.get();
}

TEST(P32, LocalOnTheLowStackFits) {
    u32 raw = 0;
    EXPECT_EQ(run_on_low_stack(1 << 20, store_local_address, &raw), 42);
    EXPECT_NE(raw, 0u);
    EXPECT_TRUE(address_is_low(reinterpret_cast<void*>(std::uintptr_t{raw})));
}

// A pointer to a derived class converts to one to its base, not the other way.
struct Base {
    u32 word;
};
struct Derived : Base {
    u32 more;
};
struct Unrelated {
    u32 word;
};
static_assert(std::is_convertible_v<P32<Derived>, P32<Base>>);
static_assert(std::is_convertible_v<P32<Derived>, P32<void>>);
static_assert(!std::is_convertible_v<P32<Base>, P32<Derived>>, "no implicit down-cast");
// Unrelated has the same layout as Base, so inheritance is what allows the conversion, not
// matching fields.
static_assert(!std::is_convertible_v<P32<Unrelated>, P32<Base>>);

Derived g_derived;

TEST(P32, DerivedConvertsToBaseAndNullStaysNull) {
    P32<Derived> d = &g_derived;
    P32<Base> b = d;
    EXPECT_EQ(b.get(), static_cast<Base*>(&g_derived));
    EXPECT_EQ(b.raw, d.raw);
    P32<Derived> none = nullptr;
    P32<Base> still_none = none;
    EXPECT_EQ(still_none.raw, 0u);
}

TEST(P32, FromRawKeepsTheWord) {
    EXPECT_EQ(P32<Node>::from_raw(0x02001234).raw, 0x02001234u);
}

TEST(LowArena, BlocksAreLowAlignedZeroedAndReused) {
    struct Case { std::size_t size, align; } cases[] = {{1, 16}, {24, 8}, {100, 64}, {5000, 4096}, {3u << 20, 16}};
    for (auto c : cases) {
        auto* p = static_cast<unsigned char*>(low_alloc(c.size, c.align));
        // The bound is 2 GiB, tighter than the 4 GiB a 32-bit field could reach.
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(p) + c.size, 0x80000000u) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u) << c.size;
        EXPECT_TRUE(low_owns(p));
        // Samples every 997th byte: for 5000 bytes that reads offsets 0, 997 and so on up to 4985.
        for (std::size_t i = 0; i < c.size; i += 997) EXPECT_EQ(p[i], 0);
        p[c.size - 1] = 0xAB;
        low_free(p);
    }
    void* a = low_alloc(40);
    low_free(a);
    void* b = low_alloc(40);
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<unsigned char*>(b)[0], 0);
    low_free(b);
}

}  // namespace
