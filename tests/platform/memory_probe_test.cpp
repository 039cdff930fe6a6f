// Whether memory can be read: mapped, inaccessible, unmapped and straddling.
#include <gtest/gtest.h>

#include "platform/fixed_memory.h"
#include "platform/memory_probe.h"

namespace {

// Lays three pages at a fixed address, makes the middle one inaccessible and asks memory_readable
// about ranges in and around them, checking the answers against a table. An unreadable range must
// come back as false, not as a fault that ends the test.
TEST(MemoryProbe, TellsReadableFromUnreadableWithoutFaulting) {
    const std::uintptr_t at = 0x0A100000;
    ASSERT_TRUE(fixed_reserve(at, 3 * 4096, MemProt::ReadWrite));
    ASSERT_TRUE(mem_protect(reinterpret_cast<void*>(at + 4096), 4096, MemProt::None));
    int local = 7;
    // Addresses are plain integers so that the table can hold ranges no object has. The wrapping
    // one starts 4 bytes below the top, so its 16 bytes would run on to address 12.
    struct Case {
        const char* name;
        std::uintptr_t address;
        std::size_t size;
        bool readable;
    } cases[] = {
        {"a local", reinterpret_cast<std::uintptr_t>(&local), sizeof local, true},
        {"a mapped page", at, 4096, true},
        {"the last bytes before an inaccessible page", at + 4096 - 16, 16, true},
        {"across into the inaccessible page", at + 4096 - 8, 16, false},
        {"the inaccessible page", at + 4096, 4, false},
        {"the page after it", at + 2 * 4096, 4096, true},
        {"two pages with a hole between", at, 3 * 4096, false},
        {"below the lowest mappable address", 0x40, 4, false},
        {"null", 0, 1, false},
        {"nothing at all", 0x40, 0, true},
        {"a range that wraps", ~std::uintptr_t{0} - 3, 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory_readable(reinterpret_cast<const void*>(c.address), c.size), c.readable) << c.name;
    fixed_release(at, 3 * 4096);
}

}  // namespace
