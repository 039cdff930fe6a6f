// The ring's arena and image copies by written pages: after random writes
// between the snapshots, before and after rewinds, every restore puts the
// world of its round back byte for byte, and snapshots and restores copy only
// the pages written since; without the kernel's tracking, whole copies do the
// same.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sys/mman.h>
#include <sys/resource.h>

#include "hal/online/comms_seam.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "platform/written_pages.h"
#include "tests/hal/rollback/world.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr std::size_t kPage = 4096;

// Random writes: `pages` arena pages (clear of the first page, which the
// arena's own records use) and a few bytes of the image band. With `steady`
// the pages are the same every round (a game's heaps), only where in them
// and what moves.
void scribble(std::mt19937& rng, int pages, bool steady = false) {
    u8* arena = rb_arena();
    const std::size_t arena_pages = rb_arena_size() / kPage;
    for (int i = 0; i < pages; ++i) {
        const std::size_t page = steady ? 1 + static_cast<std::size_t>(i) % (arena_pages - 1) : 1 + rng() % (arena_pages - 1);
        const std::size_t at = page * kPage + rng() % kPage;
        const std::size_t length = 1 + rng() % (rb_arena_size() - at < 300 ? rb_arena_size() - at : 300);
        for (std::size_t k = 0; k < length; ++k) arena[at + k] = static_cast<u8>(rng());
    }
    RbWorldWords& w = vx_test_rollback_world;
    for (int i = 0; i < 3; ++i) w.bytes[rng() % sizeof w.bytes] = static_cast<u8>(rng());
}

// Snapshots round `r` and keeps a copy of its world; then, as the ring's
// step ends, the pages the frames keep storing to are left writable.
void take(Checks& c, std::map<u32, RbCopy>& copies, u32 r) {
    comms_counters_set(3 * u64{r} + 1, r);
    c.expect(!rollback_snapshot(r, static_cast<int>(r)), "no wholesale change at round " + std::to_string(r));
    copies[r] = rb_copy();
    rollback_world_open();
}

// A world built from `seed` with the ring over it, the writes' generator and
// the copies of the rounds taken.
struct Played {
    std::mt19937 rng;
    std::map<u32, RbCopy> copies;
};
Played played(Checks& c, unsigned seed) {
    rb_world_build(seed);
    c.expect(rollback_ring_build(), "the ring is built");
    return {std::mt19937(seed), {}};
}

void restore(Checks& c, const std::map<u32, RbCopy>& copies, u32 r, const std::string& when) {
    c.expect(rollback_restore(r), when + ": the ring holds round " + std::to_string(r));
    c.eq(rb_difference(rb_copy(), copies.at(r)), std::string("same"), when + ": round " + std::to_string(r));
}

struct WriteCase {
    const char* name;
    int pages_per_round;
    unsigned seed;
    bool sparse;  // few enough pages that the copies must be far from whole
    bool whole;   // the kernel's tracking taken up before the ring is built: whole copies
    bool steady = false;  // the same pages written every round
};

// Takes up every range the kernel's tracking can hold.
void use_up_the_tracking() {
    for (int i = 0; i < 8; ++i) {
        void* p = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) written_pages_track(p, kPage);
    }
}
void PrintTo(const WriteCase& w, std::ostream* out) { *out << w.name; }

class RollbackPages : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RollbackPages, EveryRestoreIsByteExactAfterRandomWrites) {
    const WriteCase wc = GetParam();
    EXPECT_IN_FRESH_PROCESS([wc](Checks& c) {
        StderrCapture err;
        rb_world_build(wc.seed);
        if (wc.whole) use_up_the_tracking();
        c.expect(rollback_ring_build(), "the ring is built");
        c.eq(rollback_ring_counters().world_by_pages, !wc.whole, "copies by written pages");
        const u64 whole = (rb_arena_size() + kPage - 1) / kPage;
        std::mt19937 rng(wc.seed);
        std::map<u32, RbCopy> copies;
        // Two laps of the ring, so that every slot is brought up from an
        // older copy of its own.
        u32 latest = 0;
        take(c, copies, 0);
        for (latest = 1; latest < 2 * kRollbackSlots; ++latest) {
            scribble(rng, wc.pages_per_round, wc.steady);
            take(c, copies, latest);
        }
        --latest;
        for (u32 back : {0u, 1u, 4u, 11u, 2u, 7u}) {
            const std::string when = "depth " + std::to_string(back);
            // Writes after the latest snapshot are put back too.
            scribble(rng, wc.pages_per_round, wc.steady);
            const u64 put = rollback_ring_counters().world_pages_put;
            restore(c, copies, latest - back, when);
            if (wc.sparse)
                c.expect(rollback_ring_counters().world_pages_put - put < whole / 2,
                         when + ": only the pages written since came back");
            // The replay: the rounds after it taken again over other writes,
            // into slots that held the old ones, and two more.
            for (u32 r = latest - back + 1; r <= latest + 2; ++r) {
                scribble(rng, wc.pages_per_round, wc.steady);
                take(c, copies, r);
            }
            latest += 2;
        }
        // Further and further back, with no snapshot between.
        for (u32 back : {1u, 5u, 11u}) restore(c, copies, latest - back, "again, depth " + std::to_string(back));
        const RollbackRingCounters k = rollback_ring_counters();
        if (wc.sparse)
            c.expect(k.world_pages_taken < k.snapshots * whole / 2,
                     "snapshots copied only written pages (" + std::to_string(k.world_pages_taken) + " in " +
                         std::to_string(k.snapshots) + ")");
        const bool said = err.text().find("[rollback] the kernel does not track written pages here: every snapshot and "
                                          "restore copies the arena and the image whole\n") != std::string::npos;
        c.eq(said, wc.whole, "the line that says the copies are whole");
    });
}

// A round taken twice (the second snapshot's changes go after the first's in
// its undo log) is undone whole: a restore of the round before it puts back
// what both snapshots changed, and one of the round itself what was written
// after the second.
TEST(RollbackPagesAgain, ARoundTakenTwiceIsUndoneWhole) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        auto [rng, copies] = played(c, 21);
        for (u32 r = 0; r < 4; ++r) {
            scribble(rng, 20);
            take(c, copies, r);
        }
        scribble(rng, 20);
        take(c, copies, 4);
        scribble(rng, 20);
        take(c, copies, 4);  // again, over other writes
        scribble(rng, 20);
        restore(c, copies, 4, "the round taken twice");
        scribble(rng, 20);
        restore(c, copies, 3, "the round before it");
    });
}

// The pages the frames store to every round are left writable by the step:
// a frame's stores to them take no fault, and a restore still puts the world
// of its round back whole, whatever was stored to them after the snapshot.
TEST(RollbackPagesKept, StoresToThePagesEveryFrameWritesTakeNoFault) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        auto [rng, copies] = played(c, 31);
        constexpr int kPages = 48;
        auto faults = [] {
            rusage use = {};
            getrusage(RUSAGE_THREAD, &use);
            return use.ru_minflt;
        };
        long first = 0, later = 0;
        for (u32 r = 0; r < 10; ++r) {
            const long before = faults();
            scribble(rng, kPages, true);
            const long took = faults() - before;
            if (r == 1) first = took;
            if (r == 9) later = took;
            take(c, copies, r);
        }
        c.expect(first >= kPages, "while the pages are protected each takes a fault (" + std::to_string(first) + ")");
        c.expect(later < kPages / 4, "once they are kept they take none (" + std::to_string(later) + ")");
        // Stores after the snapshot into the writable pages are put back.
        scribble(rng, kPages, true);
        restore(c, copies, 9, "the latest round over stores to the kept pages");
        scribble(rng, kPages, true);
        restore(c, copies, 5, "four rounds back");
        // Right after restores the step still leaves them writable anew.
        for (u32 r = 6; r < 9; ++r) {
            scribble(rng, kPages, true);
            take(c, copies, r);
        }
        const long at_restores = faults();
        scribble(rng, kPages, true);
        c.expect(faults() - at_restores < kPages / 4, "after restores too they take none");
        take(c, copies, 9);
        scribble(rng, kPages, true);
        restore(c, copies, 7, "two rounds back, the pages protected at the snapshot");
        // Pages no longer stored to go back under the kernel's protection and
        // are still seen when stored to again much later.
        for (u32 r = 8; r < 22; ++r) take(c, copies, r);
        const long before = faults();
        scribble(rng, kPages, true);
        c.expect(faults() - before >= kPages, "the pages left alone are protected again");
        restore(c, copies, 21, "after the pages were protected again");
    });
}

INSTANTIATE_TEST_SUITE_P(Writes, RollbackPages,
                         ::testing::Values(WriteCase{"few", 3, 11, true, false}, WriteCase{"some", 24, 12, false, false},
                                           WriteCase{"most_of_the_arena", 400, 13, false, false},
                                           WriteCase{"the_same_pages_every_round", 40, 15, false, false, true},
                                           WriteCase{"the_whole_arena_every_round", 255, 16, false, false, true},
                                           WriteCase{"whole_copies", 24, 14, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
