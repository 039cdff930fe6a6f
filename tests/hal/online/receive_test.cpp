// Receive publication and the port-0x0c indication: every completed round's
// live records land in the game's receive buffer in slot order (the wide
// buffer above seven slots), the game finds each by aid, and the round is
// posted to the game's data-sharing unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/online_fixture.h"

namespace {

using online::Reply;
using ::testing::HasSubstr;
using ::testing::Not;

// Brings the game up as a running parent (or child) over the fake.
bool session_running(bool parent, int slot, int players) {
    comms_reset_for_tests();  // no round an earlier test of the parent counted
    online::install_fake(players);
    if (!online::game_wireless_up()) return false;
    parent ? wl_go_parent() : wl_go_child();
    std::vector<Reply> log;
    int twice = 0;
    online::run_turns(4, log, twice);  // up to the start that waits for the link
    online::link_up(parent ? 3 : 4, slot, players);
    online::run_turns(8, log, twice);
    return wl_session_status() == (parent ? kWlParentRunning : kWlChildRunning);
}

// Gives every slot its own bytes, live or not: byte i of a record is slot * 16 + i cut to eight
// bits, so slot 2 starts at 32 and slot 15 at 240. The sixteen first bytes all differ, so a record
// published in the wrong place fails its memcmp.
void live_round(u16 mask) {
    for (int slot = 0; slot < 16; ++slot) {
        online::link().live[slot] = (mask >> slot) & 1;
        for (int i = 0; i < 32; ++i) online::link().records[slot][i] = static_cast<u8>(slot * 16 + i);
    }
    // The masks and records have to be in place before the round is marked ready, because the
    // exchange below is the call that consumes them.
    online::link().round_ready = true;
    u8 mine[32] = {};
    comms_exchange(mine, nullptr);
}

struct WidthCase {
    const char* name;
    int players;
    bool wide;
};

class Published : public testing::TestWithParam<WidthCase> {};

// Runs in a boot child, which carries its findings out through the record's values; the
// expectations after it ran only compare them. One live round is published and inspected in full,
// then a second one shows what repeats and what does not.
TEST_P(Published, EveryLiveRecordInSlotOrderAndEachAidFound) {
    const WidthCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        if (!session_running(true, 0, c.players)) return;
        // Taken before the round, since publishing a wide round makes the session's receive
        // pointer name another buffer. Comparing the two pointers afterwards shows whether that
        // switch happened.
        const u8* own = wl_session().receive;
        // Sets one bit for each player from slot 0 up: three players give 0x0007, nine give
        // 0x01FF.
        live_round(static_cast<u16>((1u << c.players) - 1));
        const u8* buffer = wl_session().receive;
        out.values[0] = buffer != own;
        out.values[1] = buffer == ipc_record_place(IpcRecord::WirelessWideReceive);
        // The buffer opens with two 16-bit masks, four bytes together, and both are expected to
        // hold the live mask. The first record follows at offset 4.
        u16 masks[2];
        std::memcpy(masks, buffer, 4);
        out.values[2] = masks[0];
        out.values[3] = masks[1];
        int in_order = 0, found = 0;
        // With no gap in the live mask, position and slot agree, so the record of slot 2 lies at 4
        // + 32 * 2 = 68 and the lookup by aid must return that same address.
        for (int slot = 0; slot < c.players; ++slot) {
            if (std::memcmp(buffer + 4 + 32 * slot, online::link().records[slot], 32) == 0) ++in_order;
            if (wm_shared_data_address(static_cast<u16>(slot)) == buffer + 4 + 32 * slot) ++found;
        }
        out.values[4] = in_order;
        out.values[5] = found;
        // The aid one past the last player is the first that is not live, so its lookup must give
        // null.
        out.values[6] = wm_shared_data_address(static_cast<u16>(c.players)) == nullptr;
        // These two are read before the second round, so the values expected below are those of a
        // single round.
        out.values[7] = wm10_counters().tailskip;
        out.values[8] = wm10_counters().banked;
        // A second round publishes again, with the message printed once.
        live_round(static_cast<u16>((1u << c.players) - 1));
        out.values[9] = wm10_counters().published;
        out.values[10] = wm10_counters().peak_live;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The switch follows from the size: seven slots need 7 * 32 + 4 = 228 bytes and fit in 0x100
    // (256), while eight need 260 and do not.
    EXPECT_EQ(r.values[0], c.wide ? 1u : 0u);
    EXPECT_EQ(r.values[1], c.wide ? 1u : 0u);
    EXPECT_EQ(r.values[2], (1u << c.players) - 1);
    EXPECT_EQ(r.values[3], (1u << c.players) - 1);
    EXPECT_EQ(r.values[4], u64(c.players));
    EXPECT_EQ(r.values[5], u64(c.players));
    EXPECT_EQ(r.values[6], 1u);
    // The parent posts the children of slots 1 to 3 into its ring; later slots
    // are past the ring's group.
    EXPECT_EQ(r.values[7], c.players > 4 ? u64(c.players - 4) : 0u);
    // Slot 0 is the parent itself and is not banked. Three players bank 2 and skip none; seven
    // bank slots 1 to 3 and skip 4, 5 and 6; nine skip five.
    EXPECT_EQ(r.values[8], u64(std::min(c.players, 4) - 1));
    EXPECT_EQ(r.values[9], 2u);
    EXPECT_EQ(r.values[10], u64(c.players));
    const std::string line = "[wm7] mp receive: " + std::to_string(c.players) + " live slot(s) need " +
                             std::to_string(c.players * 32 + 4) +
                             " bytes and the cartridge's own allocation is 0x100 (src/func_020408b0.c:41). Publishing "
                             "into the port's own 516-byte buffer instead";
    if (c.wide) {
        // Equal first and last positions mean the line stands at most once, even after two rounds.
        // Both searches also agree when the line is absent, so the substring check after this one
        // is needed too.
        EXPECT_EQ(run.err.find(line), run.err.rfind(line)) << run.err;
        EXPECT_THAT(run.err, HasSubstr(line));
    } else {
        EXPECT_THAT(run.err, Not(HasSubstr("[wm7] mp receive:")));
    }
}

// Seven and eight stand on either side of the 256-byte limit. Three is the one width that stays
// inside the ring's four slots, so it covers the case with nothing skipped.
INSTANTIATE_TEST_SUITE_P(Widths, Published,
                         testing::Values(WidthCase{"three", 3, false}, WidthCase{"seven", 7, false},
                                         WidthCase{"eight", 8, true}, WidthCase{"nine", 9, true}),
                         [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// Records are packed without holes. Mask 0x000B makes slots 0, 1 and 3 live, so slot 3 has the
// third record, at 4 + 64, and not the place its number would give, 4 + 96. Aid 2 has no record
// and must yield null instead of its neighbour's.
TEST(Published, ALookupForAnAidAboveAGapSkipsTheMissingSlot) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!session_running(true, 0, 4)) return;
        live_round(0x000B);
        const u8* buffer = wl_session().receive;
        out.values[0] = wm_shared_data_address(3) == buffer + 4 + 64;
        out.values[1] = wm_shared_data_address(2) == nullptr;
        out.values[2] = std::memcmp(wm_shared_data_address(3), online::link().records[3], 32) == 0;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
}

// Of the four live slots, 1 and 2 are posted and banked, 5 lies past the ring's group and counts
// as the one tail skip, and 0 is the parent's own.
TEST(Indication, AParentPostsItsRingsChildrenAndSkipsTheTail) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!session_running(true, 0, 6)) return;
        live_round(0x0027);  // slots 0, 1, 2 and 5
        const Wm10Counters& c = wm10_counters();
        out.values[0] = c.posts;
        out.values[1] = c.banked;
        out.values[2] = c.tailskip;
        out.values[3] = c.pending;
        out.values[4] = c.done;
        // The report goes to the child's standard error, so it has to be called in here for the
        // text checks below to find it.
        wm10_report();
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 2u);
    EXPECT_EQ(r.values[2], 1u);
    // Pending and done split the group's four bits, 0x000F: slots 1 and 2 move to done (0x0006),
    // which leaves bits 0 and 3 pending (0x0009). Because pending is not zero the ring does not
    // move on, hence advanced=0 in the report.
    EXPECT_EQ(r.values[3], 0x0009u) << "slot 3 was never stored and bit 0 never is";
    EXPECT_EQ(r.values[4], 0x0006u);
    EXPECT_THAT(run.err, HasSubstr("[wm10] port-0x0c indication: rounds=1 posts=2 banked=2 advanced=0 refused=0 "
                                   "tailskip=1 nounit=0 role=parent self=0 mask=0x0027 pack=0x0000 len=0 slot=1 "
                                   "pending=0x0009 done=0x0006\n"));
    EXPECT_THAT(run.err, HasSubstr("[wm10] the ring STANDS STILL: slot 1's pending word is 0x0009. Bit 0 is the "
                                   "parent's own seat"));
}

// Unlike the parent, the child gets one set holding the whole group, its own slot 2 included, and
// its unit advances after a single round.
TEST(Indication, AChildReceivesTheWholeSetOfItsGroup) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!session_running(false, 2, 3)) return;
        WmMpUnit* unit = wl_session().mp_unit;
        // The round moves the unit's current index on, so the index of the set about to be filled
        // must be saved first; reading current afterwards would name a different set.
        const u16 before = unit->current;
        live_round(0x0007);
        const Wm10Counters& c = wm10_counters();
        out.values[0] = c.advanced;
        out.values[1] = c.length;
        out.values[2] = c.pack;
        const u8* set = unit->sets[before];
        out.values[3] = set_pending(const_cast<u8*>(set));
        out.values[4] = set_done(const_cast<u8*>(set));
        int records = 0;
        for (int slot = 0; slot < 3; ++slot)
            if (std::memcmp(set + 4 + 32 * slot, online::link().records[slot], 32) == 0) ++records;
        out.values[5] = records;
        out.values[6] = unit->current;
        out.values[7] = unit->sequence[before];
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    // The length covers the whole group of four and not just the three live slots: 4 + 4 * 32 =
    // 132. The pack mask 0x000F likewise has four bits, while the done mask checked below has only
    // the three live ones.
    EXPECT_EQ(r.values[1], 132u);
    EXPECT_EQ(r.values[2], 0x000Fu);
    EXPECT_EQ(r.values[3], 0x000Fu) << "the set's own bitmap";
    EXPECT_EQ(r.values[4], 0x0007u) << "the live mask";
    EXPECT_EQ(r.values[5], 3u);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[7], 1u) << "twice the transport's rounds, halved";
}

// Publication does not depend on the indication: with the switch at 0 the round still reaches the
// receive buffer and counts as published, but nothing is posted.
TEST(Indication, SwitchedOffNothingIsStagedAndTheReportSaysSo) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_WM_PORT_IND", "0"}}, r, [](Record& out) {
        if (!session_running(true, 0, 3)) return;
        live_round(0x0007);
        out.values[0] = wm10_counters().posts;
        out.values[1] = wm10_counters().published;
        wm10_report();
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_THAT(run.err, HasSubstr("[wm10] port-0x0c indication: OFF (VORNAX_WM_PORT_IND=0). The ROM's own receive "
                                   "callbacks are linked and unentered, and port_wm_publish_mp_recv is the only writer "
                                   "of data_020a0f80.\n"));
}

// Brings the wireless up without starting a parent or child, so the unit's stride is still 0 when
// the round arrives. No record may then be published, yet stale masks must not survive, or the
// game would take old slots for live ones.
TEST(Published, AUnitNotLaidOutYetIsSkippedButTheMasksAreCleared) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        // A nonzero pattern, so that a zero read back proves the masks were cleared by the round
        // and were not zero to begin with.
        std::memset(wl_session().receive, 0x5A, 4);
        live_round(0x0007);
        u32 masks;
        // Reads both 16-bit masks as one word; left untouched it would be 0x5A5A5A5A.
        std::memcpy(&masks, wl_session().receive.get(), 4);
        out.values[0] = masks;
        out.values[1] = wm10_counters().published;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_THAT(run.err, HasSubstr("[wm7] mp receive: the ROM's stride at data_020a0f74+0x410 is still 0, so "
                                   "src/func_020631dc.c has not laid the MP unit out yet\n"));
}

}  // namespace
