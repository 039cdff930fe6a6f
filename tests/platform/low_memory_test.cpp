// The low arena's figures and its stop when the 32-bit window is used up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/mman.h>

#include "platform/low_arena.h"
#include "tests/support/fresh_process.h"

namespace {

// Maps the rest of the 32-bit window with no access, largest pieces first.
void fill_the_window() {
    for (std::size_t piece = std::size_t{64} << 20; piece >= 4096; piece /= 2) {
        while (mmap(nullptr, piece, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0) !=
               MAP_FAILED) {
        }
    }
}

TEST(LowMemory, AUsedUpWindowStopsTheRequestByName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // Room a thread of the runtime gives back between the fill and
            // the request is filled again: the request that finds none dies.
            for (;;) {
                fill_the_window();
                low_alloc(std::size_t{2} << 20, 4096, "decoded texels");
            }
        },
        "FATAL: low memory used up: no room in the 32-bit window for decoded texels \\(2097152 bytes\\); [0-9]+ KiB of "
        "its 1048576 KiB are mapped, [0-9]+ KiB of them by the low arena, which has [0-9]+ KiB handed out in [0-9]+ "
        "block\\(s\\)");
}

TEST(LowMemory, TheFiguresCountWhatIsHandedOutAndMapped) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const LowMemoryFigures before = low_memory_figures();
        void* small = low_alloc(100, 16, "a test block");
        void* large = low_alloc(std::size_t{3} << 20, 4096, "a test block");
        const LowMemoryFigures during = low_memory_figures();
        c.eq(during.blocks - before.blocks, 2u, "blocks");
        c.expect(during.handed_out - before.handed_out >= (std::uint64_t{3} << 20) + 100, "handed out");
        c.expect(during.arena_mapped >= during.handed_out, "the arena mapped what it handed out");
        c.expect(during.window_mapped >= during.arena_mapped, "the window holds the arena's mappings");
        c.eq(during.window_bytes, std::uint64_t{1} << 30, "window");
        c.expect(during.largest_request >= std::uint64_t{3} << 20, "largest");
        low_free(large);
        low_free(small);
        const LowMemoryFigures after = low_memory_figures();
        c.eq(after.blocks, before.blocks, "blocks after");
        c.eq(after.handed_out, before.handed_out, "handed out after");
        const std::string line = low_memory_report_line();
        c.contains(line, "[lowmem] 32-bit window 40000000..80000000: ", "line");
        c.contains(line, " KiB of 1048576 KiB mapped, ", "line");
        c.contains(line, "the largest request 3072 KiB)\n", "line");
    });
}

}  // namespace
