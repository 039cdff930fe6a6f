// The rollback ring on a synthetic world, without a session: a restore of any
// round the ring holds puts back the arena, the image, the hardware stores and
// the carried host words byte for byte; the latest round applies no pages; a
// wholesale hardware change flushes the ring; the replayed-render ids.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/framework/process_list.h"
#include "tests/hal/rollback/world.h"
#include "tests/support/fresh_process.h"

namespace {

// One more than the ring's 12 slots, so round 12 takes over the slot of round 0. That gives the
// tests both an oldest round still held and one just lost.
constexpr u32 kRounds = 13;  // rounds 0..12 snapshotted, the ring holding 1..12

// Snapshots rounds 0..12 (the world stepped between them, the transport's
// counters moved as its exchanges would) and keeps a copy of each.
std::vector<RbCopy> run_rounds(Checks& c, u32 first_round = 0) {
    // The world has to stand before the ring is built over it, and the ring before the first
    // snapshot.
    rb_world_build(7);
    c.expect(rollback_ring_build(), "the ring is built");
    std::vector<RbCopy> copies;
    for (u32 i = 0; i < kRounds; ++i) {
        const u32 r = first_round + i;
        // The first round is the world as built, with no step before it. Each later round is
        // stepped by its own records first, so the world kept for round r already includes the
        // input of round r.
        if (i) {
            const auto own = rb_record(0, r), peer = rb_record(1, r);
            rb_world_advance(own.data(), peer.data());
            // The counters differ from round to round, for example 37 and 12 at round 12, so a
            // restore that left them at a later round's values would not go unnoticed. The
            // widening keeps the product in 64 bits.
            comms_counters_set(3 * u64{r} + 1, r);
        }
        c.expect(!rollback_snapshot(r, static_cast<int>(100 + i)), "no wholesale change");
        // Nothing may change the world between the snapshot and this copy, since the copy is the
        // reference a restore of that round is held to.
        copies.push_back(rb_copy());
    }
    return copies;
}

// `back` may be at most 11, because the ring holds 12 rounds. `first_round` shifts the round
// numbers but not the index into the copies.
struct RestoreCase {
    const char* name;
    u32 back;  // rounds before the latest
    u32 first_round;
};
// Named by its row, so that each case's test name stays the same from build to build.
void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class RollbackRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RollbackRestore, PutsBackTheWholeWorldOfTheRound) {
    const RestoreCase rc = GetParam();
    EXPECT_IN_FRESH_PROCESS([rc](Checks& c) {
        StderrCapture err;
        const std::vector<RbCopy> copies = run_rounds(c, rc.first_round);
        // Read before any restore, so these values describe the ring as it was built and filled.
        const RollbackRingCounters built = rollback_ring_counters();
        c.expect(built.write_watched, "write tracking works here");
        c.eq(built.regions, 3, "palette, video memory and OAM");
        const u32 latest = rc.first_round + kRounds - 1, target = latest - rc.back;
        c.expect(rollback_restore(target), "the ring holds the round");
        // The copies are indexed from the first round taken, so the round number drops out: five
        // back from round 12 is round 7, at index 13 - 1 - 5 = 7.
        const RbCopy& want = copies[kRounds - 1 - rc.back];
        const RbCopy now = rb_copy();
        c.eq(rb_difference(now, want), std::string("same"), "the restored world");
        if (rc.back == 0) c.eq(rollback_last_restore_pages(), 0u, "the latest round applies no pages");
        // The hardware stores are kept as undo logs, so going back means applying the pages logged
        // by the rounds after the target. With `back` at 0 there are none to apply.
        if (rc.back > 0) c.expect(rollback_last_restore_pages() > 0, "pages came back from the logs");
        // Once the world is back at the target, the later rounds belong to a run that no longer
        // happened and must not be restorable. For the latest round this loop is empty.
        for (u32 r = target + 1; r <= latest; ++r) c.expect(!rollback_slot_holds(r), "newer rounds are dropped");
        c.expect(rollback_slot_holds(target), "the round itself stays");
        // The hardware tracking starts over from the restored stores: a
        // snapshot now logs nothing.
        c.expect(!rollback_snapshot(target, 0), "no wholesale change");
        const u64 logged = rollback_ring_counters().hw_pages_logged;
        c.expect(rollback_restore(target), "again");
        c.eq(rollback_ring_counters().hw_pages_logged, logged, "nothing was logged");
        c.eq(rb_difference(rb_copy(), want), std::string("same"), "the world again");
        c.contains(err.text(),
                   "[rollback] ring: 12 slots x (arena 1048576 + qvstate ", "the build line");
        c.contains(err.text(), "in 3 regions (write-watched, undo logs)", "the build line's mode");
    });
}

// "oldest" goes back 11 from round 12 to round 1, the furthest the ring can reach; one more would
// ask for round 0, whose slot is taken.
INSTANTIATE_TEST_SUITE_P(Depths, RollbackRestore,
                         ::testing::Values(RestoreCase{"latest", 0, 0}, RestoreCase{"one", 1, 0},
                                           RestoreCase{"five", 5, 0}, RestoreCase{"oldest", 11, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RollbackRing, ARoundTheRingNoLongerHoldsIsNotRestored) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        run_rounds(c);
        const RbCopy before = rb_copy();
        c.expect(!rollback_slot_holds(0), "round 0's slot holds round 12");
        c.expect(!rollback_restore(0), "not restored");
        // Round 13 would share a slot with round 1, so finding the slot filled is not enough: the
        // round number stored in it has to match as well.
        c.expect(!rollback_restore(13), "a round not taken yet");
        // Both refusals come before this comparison, so neither may have put back a part of the
        // world before giving up.
        c.eq(rb_difference(rb_copy(), before), std::string("same"), "the world is left as it was");
    });
}

TEST(RollbackRing, AWholesaleVideoMemoryChangeFlushesTheRing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        run_rounds(c);
        // A level change rewrites 700 pages of video memory.
        u8* vram = rb_vram();
        // One byte in each page is enough to make the whole page count as changed. The exclusive
        // or with a nonzero value is sure to alter the byte whatever it held, where storing a
        // constant might not.
        for (int page = 0; page < 700; ++page) vram[page * 4096 + 5] ^= 0x5A;
        const RbCopy after = rb_copy();
        // True is the answer for a wholesale change, the opposite of what run_rounds expects of
        // its snapshots.
        c.expect(rollback_snapshot(13, 200), "a wholesale change");
        c.contains(err.text(), "[rollback] ring flushed: the hardware stores changed wholesale (an area change)\n",
                   "the flush line");
        c.expect(rollback_slot_holds(13), "the current round stays, with an empty log");
        // Starts at 2 because round 13 has taken the slot of round 1. Without the flush, rounds 2
        // to 12 would still be held.
        for (u32 r = 2; r <= 12; ++r) c.expect(!rollback_slot_holds(r), "every earlier round is gone");
        c.expect(rollback_restore(13), "the current round restores");
        c.eq(rollback_last_restore_pages(), 0u, "no page");
        c.eq(rb_difference(rb_copy(), after), std::string("same"), "the world after the change");
    });
}

TEST(RollbackRing, TheReplayedRenderIdsAndTheExtraList) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ROLLBACK_REPLAY_ALSO", "12,2000,45");
        struct IdCase {
            u32 id;
            bool renders;
        };
        // 12 and 45 render through the extra list alone, while 2000 stands in that list and is
        // still refused. 265 lies between the listed 264 and 271, so the built-in ids are single
        // values and not a range.
        const IdCase cases[] = {{264, true}, {271, true}, {329, true}, {330, true}, {335, true}, {337, true},
                                {12, true},  {45, true},  {2000, false}, {13, false}, {0, false}, {1023, false},
                                {265, false}};
        for (const IdCase& k : cases)
            c.eq(rollback_replay_renders(k.id), k.renders, "actor " + std::to_string(k.id));
    });
}

// The world hash: a reference by the definition, over whole words, a tail and
// nothing.
TEST(RollbackRing, TheWorldHash) {
    const auto reference = [](const std::vector<u8>& b) {
        // The length goes into the starting value, so inputs that differ only in trailing zero
        // bytes start from different states.
        u64 h = b.size() ^ 0x9E3779B97F4A7C15ull;
        std::size_t i = 0;
        for (; i + 8 <= b.size(); i += 8) {
            u64 w = 0;
            // Puts the word together with the first byte lowest, whatever the machine's byte order
            // or the data's alignment: 1 followed by seven zeros gives 1, and 0, 1 followed by six
            // zeros gives 256.
            for (int k = 7; k >= 0; --k) w = (w << 8) | b[i + static_cast<std::size_t>(k)];
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
        }
        // The up to seven bytes left over go in one at a time, with another multiplier and shift
        // than the whole words.
        for (; i < b.size(); ++i) {
            h = (h ^ b[i]) * 0x94D049BB133111EBull;
            h ^= h >> 31;
        }
        return h;
    };
    // 0 covers neither loop, 1 and 7 the tail alone, 8 and 64 whole words alone, 9 one word and
    // one byte, and 1001 is 125 words and one byte.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 1001u}) {
        std::vector<u8> b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 37 + 11);
        EXPECT_EQ(rollback_hash(b.data(), n), reference(b)) << n;
    }
    // With no length the pointer must not be read, and the result is the bare starting value.
    EXPECT_EQ(rollback_hash(nullptr, 0), 0x9E3779B97F4A7C15ull);
    // The same byte values and the same length in another order, so the hash has to depend on
    // position.
    const u8 one[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0}, other[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(rollback_hash(one, 9), rollback_hash(other, 9));
}

}  // namespace

// The replayed-render pass over the render list: the listed actors' render
// step alone, in list order, each on a one-node list; the links, the phase and
// the current node as they were.
namespace render_pass {

struct Seen {
    u16 id;
    bool alone;
    u32 phase;
};
// Global because the list's step is a plain function that receives the owner and nothing else. It
// is not cleared here; the test's fresh process starts with it empty.
std::vector<Seen> g_seen;

s32 record_step(void* owner) {
    const auto* process = static_cast<const fBase_c*>(owner);
    // The list state is read while the step runs, since the pass puts it back afterwards. A node
    // counts as alone when it is the current one and has no next link.
    const ProcessListNode* current = ProcessList::CurrentNode();
    g_seen.push_back({process->profileId, current && !current->next, process_phase()});
    return 1;
}

}  // namespace render_pass

TEST(RollbackRing, TheReplayedRenderPassRunsTheListedActorsAlone) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        using render_pass::g_seen;
        // The ids are out of numeric order, so running them sorted would show. 12 is unlisted here
        // because this test does not set the extra list.
        const u16 ids[] = {12, 264, 330, 5, 337, 1023, 271};
        constexpr int kCount = 7;
        auto* owners = static_cast<u8*>(low_map(256 * kCount));
        auto* nodes = static_cast<ProcessListNode*>(low_map(sizeof(ProcessListNode) * kCount));
        std::memset(owners, 0, 256 * kCount);
        std::memset(nodes, 0, sizeof(ProcessListNode) * kCount);
        ProcessList* list = ProcessManager::RenderList();
        // The render list is shared by the whole process, so its contents are kept and put back at
        // the end.
        const ProcessList saved = *list;
        list->head = &nodes[0];
        list->tail = &nodes[kCount - 1];
        list->step = &render_pass::record_step;
        // With no offset the step receives the owner's own address, which record_step relies on
        // when it casts the pointer back.
        list->ownerOffset = 0;
        for (int i = 0; i < kCount; ++i) {
            auto* owner = reinterpret_cast<fBase_c*>(owners + 256 * i);
            owner->profileId = ids[i];
            nodes[i].owner = owner;
            // The links are set by hand and the ends must be null: the pass walks `next` to the
            // last node.
            nodes[i].next = i + 1 < kCount ? &nodes[i + 1] : nullptr;
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        }
        rollback_replay_actor_render();
        std::string order;
        for (const auto& s : g_seen) {
            order += std::to_string(s.id) + " ";
            c.expect(s.alone, "actor " + std::to_string(s.id) + " ran on a one-node list");
            c.eq(s.phase, kPhaseRender, "in the render phase");
        }
        c.eq(order, std::string("264 330 337 271 "), "the listed actors in list order");
        // Running a node alone means cutting its next link for a while, so every link is compared
        // with the one set above, including those of the actors passed over.
        for (int i = 0; i < kCount; ++i)
            c.expect(nodes[i].next.get() == (i + 1 < kCount ? &nodes[i + 1] : nullptr), "the next links are back");
        c.eq(process_phase(), kPhaseIdle, "the phase is cleared");
        c.expect(ProcessList::CurrentNode() == nullptr, "no current node");
        *list = saved;
    });
}
