// The kernel's tracking of written pages: every kind of store is reported once,
// as runs of page indices, and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/written_pages.h"
#include "tests/support/fresh_process.h"

namespace {

using Byte = unsigned char;
// Maps a range of 64 pages, has written_pages_track follow it, stores to it in various ways and
// compares the pages a query reports with the expected runs. A query also starts the tracking
// over, so the tests ask twice, or ask for a part and then for the whole, to see what was cleared.
// Runs are compared as text such as "3+2 10+1", page indices counted from the start of the tracked
// range. The last two tests cover a base inside a page and the calls that must be refused.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPages = 64;

// A private anonymous mapping starts on a page boundary and reads as zeros. Null means that the
// mapping failed, which callers check before they touch it.
Byte* fresh_range() {
    void* p = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Byte*>(p);
}

// The runs of a query as "first+count" words.
std::string taken(const void* base, bool* ok = nullptr) {
    std::string out;
    // The callback is called once per run and captures nothing, so the string it appends to
    // travels through the context pointer.
    const bool done = written_pages_take(
        base,
        [](void* context, WrittenRun run) {
            auto* text = static_cast<std::string*>(context);
            *text += (text->empty() ? "" : " ") + std::to_string(run.first) + "+" + std::to_string(run.count);
        },
        &out);
    // Callers that pass no flag compare the text alone, where a failed query and one with nothing
    // to report can look the same.
    if (ok) *ok = done;
    return out;
}

struct StoreCase {
    const char* name;
    void (*store)(Byte* range);
    const char* runs;
};

// The runs follow from the offsets. Pages 3 and 4 touch and give 3+2, while page 10 stands apart.
// The copy starts 100 bytes into page 20 and is 8192 bytes long, so it ends 100 bytes into page 22
// and gives 20+3.
const StoreCase kStores[] = {
    {"nothing", [](Byte*) {}, ""},
    {"one byte", [](Byte* r) { r[5 * kPage + 17] = 1; }, "5+1"},
    {"neighbours join into a run", [](Byte* r) { r[3 * kPage] = 1, r[4 * kPage + 4095] = 2, r[10 * kPage] = 3; },
     "3+2 10+1"},
    {"a store of the byte already there", [](Byte* r) { r[7 * kPage] = r[7 * kPage]; }, "7+1"},
    {"a read does not count", [](Byte* r) { volatile Byte v = r[9 * kPage]; (void)v; }, ""},
    {"a copy over three pages", [](Byte* r) { std::memset(r + 20 * kPage + 100, 0x5A, 2 * kPage); }, "20+3"},
    {"another thread's store",
     [](Byte* r) { std::thread([r] { r[30 * kPage + 1] = 9; }).join(); }, "30+1"},
    {"the kernel's read into the range",
     [](Byte* r) {
         int pipe_ends[2];
         // Leaving without a store reports no run where 40+1 is expected, so a missing pipe fails
         // the case instead of passing unnoticed.
         if (pipe(pipe_ends) != 0) return;
         const char text[] = "from a pipe";
         if (write(pipe_ends[1], text, sizeof text) == static_cast<ssize_t>(sizeof text) &&
             read(pipe_ends[0], r + 40 * kPage + 8, sizeof text) < 0)
             r[0] = 0;  // not expected: shows as an extra run
         close(pipe_ends[0]);
         close(pipe_ends[1]);
     },
     "40+1"},
    {"the last page", [](Byte* r) { r[kPages * kPage - 1] = 1; }, "63+1"},
    {"pages counted as written without a store", [](Byte* r) { written_pages_mark(r, {12, 3}); }, "12+3"},
    {"marked, then stored to", [](Byte* r) { written_pages_mark(r, {50, 1}), r[50 * kPage + 9] = 4; }, "50+1"},
};

TEST(WrittenPages, EveryKindOfStoreIsReportedOnceAndNothingElse) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Byte* range = fresh_range();
        c.expect(range != nullptr, "mapped");
        // A failed expectation does not leave the function, so the null range has to be turned
        // away by hand before the memset.
        if (!range) return;
        // Half the range written before the tracking starts, half never touched.
        std::memset(range, 0x11, kPages / 2 * kPage);
        c.expect(written_pages_track(range, kPages * kPage), "the kernel tracks written pages here");
        c.eq(written_pages_granularity(), kPage, "page size");
        c.eq(taken(range), std::string(""), "nothing written since the tracking started");
        for (const StoreCase& s : kStores) {
            s.store(range);
            bool ok = false;
            c.eq(taken(range, &ok), std::string(s.runs), s.name);
            c.expect(ok, std::string(s.name) + ": the query ran");
            // The second query finds nothing, which shows that the first one cleared the pages it
            // reported and that the next case starts clean.
            c.eq(taken(range), std::string(""), std::string(s.name) + ": started over");
        }
    });
}

// A query of part of the range reports and starts over the pages inside it
// only: the pages outside are reported by the next query of the whole.
struct SpanCase {
    const char* name;
    // First page and page count, so {8, 8} means pages 8 to 15.
    WrittenRun span;
    bool ok;
    const char* inside;
    const char* after;  // the whole range's next query
};

// Before each case pages 4, 10, 15, 16, 17 and 40 are stored to. The span {8, 8} cuts the run 15
// to 17 in two: 15+1 is reported inside it and 16+2 is left for the next query. The span {60, 5}
// would end at page 65 of 64, so it is refused and clears nothing.
const SpanCase kSpans[] = {
    {"the middle", {8, 8}, true, "10+1 15+1", "4+1 16+2 40+1"},
    {"from the first page", {0, 5}, true, "4+1", "10+1 15+3 40+1"},
    {"to the last page", {16, kPages - 16}, true, "16+2 40+1", "4+1 10+1 15+1"},
    {"one page", {17, 1}, true, "17+1", "4+1 10+1 15+2 40+1"},
    {"nothing written in it", {20, 10}, true, "", "4+1 10+1 15+3 40+1"},
    {"an empty span", {3, 0}, true, "", "4+1 10+1 15+3 40+1"},
    {"past the range's end", {60, 5}, false, "", "4+1 10+1 15+3 40+1"},
};

TEST(WrittenPages, AQueryOfASpanReportsAndStartsOverThePagesInsideIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Byte* range = fresh_range();
        if (!range) return c.expect(false, "mapped");
        c.expect(written_pages_track(range, kPages * kPage), "tracked");
        for (const SpanCase& s : kSpans) {
            // All six pages are written again for each case, because the query of the whole range
            // at the end of the last one cleared them.
            for (std::size_t page : {4, 10, 15, 16, 17, 40}) range[page * kPage + 3] = 7;
            std::string inside;
            const bool ok = written_pages_take_span(
                range, s.span,
                [](void* context, WrittenRun run) {
                    auto* text = static_cast<std::string*>(context);
                    *text += (text->empty() ? "" : " ") + std::to_string(run.first) + "+" + std::to_string(run.count);
                },
                &inside);
            c.eq(ok, s.ok, std::string(s.name) + ": the query ran");
            c.eq(inside, std::string(s.inside), std::string(s.name) + ": inside");
            c.eq(taken(range), std::string(s.after), std::string(s.name) + ": the rest");
        }
    });
}

TEST(WrittenPages, ARangeOffAPageBoundaryCountsFromThePageOfItsFirstByte) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Byte* range = fresh_range();
        if (!range) return c.expect(false, "mapped");
        // The base lies 100 bytes into page 1 and the length is three pages, so the range ends 100
        // bytes into page 4. It touches four pages, reported as indices 0 to 3.
        Byte* base = range + kPage + 100;
        c.expect(written_pages_track(base, 3 * kPage), "tracked");
        range[kPage] = 1;             // the partial first page
        range[4 * kPage + 5] = 2;     // the partial last page
        range[6 * kPage] = 3;         // outside
        c.eq(taken(base), std::string("0+1 3+1"), "both partial pages, from the first one");
    });
}

TEST(WrittenPages, RefusesWhatItCannotTrack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Byte* range = fresh_range();
        if (!range) return c.expect(false, "mapped");
        c.expect(!written_pages_track(range, 0), "an empty range");
        c.expect(written_pages_track(range, 8 * kPage), "a range");
        // Pages 4 to 11 against the tracked 0 to 7: sharing a part is enough to be refused.
        c.expect(!written_pages_track(range + 4 * kPage, 8 * kPage), "a range overlapping it");
        c.expect(!written_pages_mark(range + kPage, {0, 1}), "a mark at a base no range has");
        // Pages 6 to 9 of a range of 8: the mark is refused although it begins inside.
        c.expect(!written_pages_mark(range, {6, 4}), "a mark past the range's end");
        // Starts as true so that the false checked below can only come from the query.
        bool ok = true;
        taken(range + kPage, &ok);
        c.expect(!ok, "a query at a base no range has");
        // Pages 8 to 15 share a boundary with the first range but no page, so this is no overlap.
        c.expect(written_pages_track(range + 8 * kPage, 8 * kPage), "the range right after it");
    });
}

}  // namespace
