// An attribute table of the game's data is used only when its entries lie
// within the bytes bound for it.
#include <gtest/gtest.h>

#include <vector>

#include "src/collision/bgw.h"

namespace {

// Builds attribute tables byte by byte and checks which ones clps_table_in accepts; the header's
// size and count are set apart from the entries appended, so a header can claim more than its
// bytes hold.
std::vector<u8> table(u16 entry_size, u16 count, u32 entries_given) {
    std::vector<u8> t = {'C', 'L', 'P', 'S', u8(entry_size), u8(entry_size >> 8), u8(count), u8(count >> 8)};
    for (u32 i = 0; i < entries_given * 8; ++i) t.push_back(u8(i));
    return t;
}

TEST(ClpsTableIn, UsedOnlyWhenItsEntriesFitTheBytesBound) {
    struct Case {
        const char* what;
        u16 entry_size, count;
        u32 entries_given;
        bool used;
    };
    // Four 8-byte entries after the 8-byte head need 40 bytes, but three give only 32. One 12-byte
    // entry would fit the 16 bytes given, so that row fails on entry size alone.
    const Case cases[] = {
        {"three entries in three", 8, 3, 3, true},
        {"two entries in three", 8, 2, 3, true},
        {"no entries", 8, 0, 0, true},
        {"four entries in three", 8, 4, 3, false},
        {"a count past any binding", 8, 0xFFFF, 1, false},
        {"entries of another size", 12, 1, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> t = table(c.entry_size, c.count, c.entries_given);
        const ClpsTable* got = clps_table_in(t.data(), u32(t.size()));
        EXPECT_EQ(got != nullptr, c.used) << c.what;
        if (c.used) EXPECT_EQ(static_cast<const void*>(got), t.data()) << c.what;
    }
}

TEST(ClpsTableIn, NoBytesOrNoHeadIsNoTable) {
    std::vector<u8> t = table(8, 0, 0);
    EXPECT_EQ(clps_table_in(nullptr, 64), nullptr);
    // One byte short of the 8-byte head, which on its own passes as the "no entries" case.
    EXPECT_EQ(clps_table_in(t.data(), 7), nullptr);
}

}  // namespace
