// Write tracking: exactly the pages written since the last reset are reported,
// for a range of the test's own and for palette, video memory and OAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "platform/fixed_memory.h"
#include "platform/write_watch.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"

namespace {

// Exercises page-level write tracking by storing into known pages and comparing the page numbers a
// query reports. Most cases share one 16-page block that is mapped and tracked once; the fixture
// resets it before each test, so stored bytes carry over between tests but the set of written
// pages does not. Queries go through one helper that turns reported addresses into page numbers
// relative to the queried span. Cases that need an unused table or untouched pages run in a fresh
// process.
constexpr std::size_t kPages = 16;

// One tracked range shared by the tests of this process (the table of tracked
// ranges is small and ranges are never untracked).
unsigned char* tracked() {
    // The initialiser runs once per process, and a null result is kept as well, so after a failed
    // reservation every fixture set-up stops at its null check instead of trying again.
    static unsigned char* base = [] {
        const std::uintptr_t at = 0x0A400000;
        if (!fixed_reserve(at, kPages * 4096, MemProt::ReadWrite)) return static_cast<unsigned char*>(nullptr);
        auto* p = reinterpret_cast<unsigned char*>(at);
        p[3 * 4096] = 9;  // bytes present before tracking starts are the reference
        return write_watch_track(p, kPages * 4096) ? p : nullptr;
    }();
    return base;
}

std::vector<std::size_t> written(const void* base, std::size_t size, bool reset, std::size_t capacity = 64) {
    std::vector<void*> pages(capacity);
    // The start value is not zero, so an empty result means the query itself stored a count of 0.
    std::size_t count = 99;
    EXPECT_TRUE(write_watch_get(base, size, pages.data(), capacity, &count, reset));
    // Page numbers counted from the page that holds `base`.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) & ~std::uintptr_t{4095};
    std::vector<std::size_t> index;
    // For a query at page 5 plus 50 bytes, first is the start of page 5, so a report of that page
    // becomes index 0.
    for (std::size_t i = 0; i < count; ++i) index.push_back((reinterpret_cast<std::uintptr_t>(pages[i]) - first) / 4096);
    return index;
}

using Pages = std::vector<std::size_t>;

class WriteWatch : public ::testing::Test {
protected:
    void SetUp() override {
        base = tracked();
        ASSERT_NE(base, nullptr);
        ASSERT_EQ(write_watch_granularity(), 4096u);
        ASSERT_TRUE(write_watch_reset(base, kPages * 4096));
    }
    unsigned char* base = nullptr;
};

TEST_F(WriteWatch, ReportsExactlyThePagesWrittenUntilReset) {
    EXPECT_EQ(written(base, kPages * 4096, false), Pages{});
    base[1 * 4096 + 17] ^= 1;
    base[5 * 4096] ^= 1;
    // Byte 15 * 4096 + 4095 = 65535 is the last of the 65536-byte range. Flipping a bit changes
    // the value whatever an earlier test left there.
    base[15 * 4096 + 4095] ^= 1;
    EXPECT_EQ(written(base, kPages * 4096, false), (Pages{1, 5, 15}));
    EXPECT_EQ(written(base, kPages * 4096, false), (Pages{1, 5, 15})) << "a query without reset keeps them";
    EXPECT_EQ(written(base, kPages * 4096, true), (Pages{1, 5, 15}));
    EXPECT_EQ(written(base, kPages * 4096, false), Pages{}) << "reported with reset, so started over";
    base[5 * 4096] ^= 1;
    EXPECT_EQ(written(base, kPages * 4096, false), Pages{5}) << "a later write counts again";
}

TEST_F(WriteWatch, AStoreThatLeavesTheBytesAsTheyWereIsNotAWrite) {
    const unsigned char old = base[7 * 4096];
    base[7 * 4096] = old;
    // Page 8 is put back with the byte read from page 7, so both pages must begin with the same
    // byte; no other test here writes at offset 0 of either.
    base[8 * 4096] = static_cast<unsigned char>(old + 1);
    base[8 * 4096] = old;
    EXPECT_EQ(written(base, kPages * 4096, false), Pages{});
}

TEST_F(WriteWatch, AFullArrayLeavesTheRestWrittenForTheNextQuery) {
    for (std::size_t p : {2, 4, 6}) base[p * 4096] ^= 0xFF;
    // Three pages are written but only two fit. The reset covers just the pages handed out, so 6
    // is still pending for the second query.
    EXPECT_EQ(written(base, kPages * 4096, true, 2), (Pages{2, 4}));
    EXPECT_EQ(written(base, kPages * 4096, true, 2), Pages{6});
    EXPECT_EQ(written(base, kPages * 4096, true, 2), Pages{});
}

TEST_F(WriteWatch, QueriesAndResetsOfPartOfTheRange) {
    for (std::size_t p : {4, 5, 6, 9}) base[p * 4096 + 100] ^= 1;
    EXPECT_EQ(written(base + 5 * 4096, 4096, false), Pages{0}) << "one page";
    EXPECT_EQ(written(base + 5 * 4096 + 50, 100, false), Pages{0}) << "an unaligned span inside a page";
    // The span covers offsets 4000 to 4199 counted from page 4, so it holds page 5's changed byte
    // 100 but not page 4's. Page 4 is reported all the same: the answer is per page, not per byte
    // of the span.
    EXPECT_EQ(written(base + 4 * 4096 + 4000, 200, false), (Pages{0, 1})) << "a span across two pages";
    ASSERT_TRUE(write_watch_reset(base + 4 * 4096, 2 * 4096));
    EXPECT_EQ(written(base, kPages * 4096, false), (Pages{6, 9}));
}

TEST_F(WriteWatch, SpansAndRangesItDoesNotTrackAreRefused) {
    void* pages[4];
    std::size_t count = 7;
    EXPECT_FALSE(write_watch_get(base + 15 * 4096, 2 * 4096, pages, 4, &count, false)) << "past the end";
    // A refused query replaces the 7 with 0, so a caller that ignores the result sees no pages.
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(write_watch_get(base, 0, pages, 4, &count, false)) << "empty";
    EXPECT_FALSE(write_watch_reset(base - 4096, 4096)) << "before the start";
    EXPECT_FALSE(write_watch_track(base + 4096, 4096)) << "overlaps a tracked range";
    EXPECT_FALSE(write_watch_track(reinterpret_cast<void*>(0x0A500010), 4096)) << "not page-aligned";
    EXPECT_TRUE(write_watch_covers(base, kPages * 4096));
    EXPECT_FALSE(write_watch_covers(base, kPages * 4096 + 1));
}

TEST(WriteWatchTable, IsFullAfterEightRanges) {
    // Needs its own process, since ranges already tracked in this one would take up places in the
    // table.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        int tracked_ranges = 0;
        // The limit of nine ends the loop even if a ninth range were accepted. Starts lie 0x10000
        // apart for ranges of 0x1000, so they cannot overlap.
        for (std::uintptr_t at = 0x0A600000; tracked_ranges < 9; at += 0x10000) {
            c.expect(fixed_reserve(at, 0x1000, MemProt::ReadWrite), "reserve");
            if (!write_watch_track(reinterpret_cast<void*>(at), 0x1000)) break;
            ++tracked_ranges;
        }
        c.eq(tracked_ranges, 8, "ranges tracked before the table is full");
    });
}

TEST(WriteWatchZeroed, AFreshRangeIsTrackedWithoutReadingItsPagesAndItsWritesAreSeen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        constexpr std::size_t kRangePages = 64;
        const std::uintptr_t at = 0x0A800000;
        c.expect(fixed_reserve(at, kRangePages * 4096, MemProt::ReadWrite), "reserve");
        auto* p = reinterpret_cast<unsigned char*>(at);
        c.expect(write_watch_track_zeroed(p, kRangePages * 4096), "track");
        unsigned char resident[kRangePages] = {};
        c.expect(mincore(p, kRangePages * 4096, resident) == 0, "mincore");
        int touched = 0;
        // Bit 0 of each mincore byte tells whether the page is resident; a sum of 0 shows that
        // tracking brought in none of the 64 pages.
        for (unsigned char r : resident) touched += r & 1;
        c.eq(touched, 0, "pages the tracking brought in");
        p[5 * 4096 + 7] = 1;
        p[63 * 4096] = 2;
        void* pages[8] = {};
        std::size_t count = 0;
        c.expect(write_watch_get(p, kRangePages * 4096, pages, 8, &count, true), "query");
        c.eq(count, std::size_t{2}, "written pages");
        c.eq(pages[0], static_cast<void*>(p + 5 * 4096), "first written page");
        c.eq(pages[1], static_cast<void*>(p + 63 * 4096), "last written page");
        c.expect(write_watch_get(p, kRangePages * 4096, pages, 8, &count, false), "query after reset");
        c.eq(count, std::size_t{0}, "written pages after the reset");
    });
}

TEST(WriteWatchConsoleRanges, PaletteVideoMemoryAndOamAreTrackedFromTheReservation) {
    ASSERT_TRUE(io_init());
    struct Row {
        int index;
        u32 base;
        std::size_t size;
    } rows[] = {{0, 0x05000000, 0x800}, {1, 0x06000000, 0x900000}, {2, 0x07000000, 0x800}};
    for (const Row& r : rows) {
        void* base = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(io_watched_region(r.index, &base, &size), 1);
        EXPECT_EQ(base, reinterpret_cast<void*>(std::uintptr_t{r.base}));
        EXPECT_EQ(size, r.size);
        EXPECT_TRUE(write_watch_covers(base, size));
        // Drops whatever was written before this point, so the queries at the end report only the
        // three stores below.
        ASSERT_TRUE(write_watch_reset(base, size));
    }
    void* base = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(io_watched_region(3, &base, &size), 0);
    EXPECT_EQ(io_watched_region(-1, &base, &size), 0);
    EXPECT_FALSE(write_watch_covers(reinterpret_cast<void*>(0x04000000), 4)) << "registers are not tracked";

    // Offset 0x3010 lies in page 3, and the byte at 0x068FFFFF is the last of 0x900000 bytes, in
    // page 0x8FF.
    io_write(0x06003010, 0xABCD, 2);
    auto* last = reinterpret_cast<volatile u8*>(0x068FFFFF);
    *last = static_cast<u8>(*last ^ 1);
    auto* oam = reinterpret_cast<volatile u16*>(0x07000100);
    *oam = static_cast<u16>(*oam ^ 0x8001);
    EXPECT_EQ(written(reinterpret_cast<void*>(0x06000000), 0x900000, true), (Pages{3, 0x8FF}));
    EXPECT_EQ(written(reinterpret_cast<void*>(0x07000000), 0x800, true), Pages{0});
    EXPECT_EQ(written(reinterpret_cast<void*>(0x05000000), 0x800, true), Pages{});
}

}  // namespace
