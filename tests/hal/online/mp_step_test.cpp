// The game's multiplayer frame step over the fake transport: the touch-sample
// filter, the solo step and the role dispatch, and the info-exchange step's
// rounds (records unpacked per slot, the information form that keeps a turn
// from counting, the frame check and the wait bound that drops to solo).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/online/comms_conductor.h"
#include "hal/online/mp_frame_step.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/scenes_services.h"
#include "tests/support/game_heap.h"
#include "hal/boot/cartridge_main.h"
#include "hal/online/comms_seam.h"
#include "hal/online/download_play_step.h"
#include "tests/support/online_fixture.h"

namespace {

using ::testing::HasSubstr;

// Four ring entries before the position, oldest first: 1 touched, 0 not, 2
// touched but marked invalid.
struct TouchCase {
    const char* name;
    int samples[4];
    u16 want_x, want_y, want_touch;
};

class TouchFilter : public testing::TestWithParam<TouchCase> {};

TEST_P(TouchFilter, ThePointFromTheLastFourSamples) {
    const TouchCase c = GetParam();
    mp_frame_step_reset_for_tests();
    MpGameData& d = mp_game_data();
    d.point = MpTouchSample{77, 66, 1, 0};  // the point before
    d.ring_position = 2;                  // the four entries before it wrap: 7, 8, 0, 1
    const int at[4] = {7, 8, 0, 1};
    for (int i = 0; i < 4; ++i) {
        MpTouchSample& s = d.ring[at[i]];
        s = MpTouchSample{static_cast<u16>(10 + i), static_cast<u16>(20 + i), static_cast<u16>(c.samples[i] ? 1 : 0),
                        static_cast<u16>(c.samples[i] == 2 ? 1 : 0)};
    }
    MpTouchSample p{};
    touch_read_filtered(&p);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
    EXPECT_EQ(p.touch, c.want_touch);
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchFilter,
                         testing::Values(TouchCase{"AllFourTouchedTakeTheSecondNewest", {1, 1, 1, 1}, 12, 22, 1},
                                         TouchCase{"NewestThreeTakeTheSecondNewest", {0, 1, 1, 1}, 12, 22, 1},
                                         TouchCase{"OldestThreeTakeTheSecondOldest", {1, 1, 1, 0}, 11, 21, 1},
                                         TouchCase{"NoneTouchedIsUntouched", {0, 0, 0, 0}, 255, 255, 0},
                                         TouchCase{"InvalidCountsAsUntouched", {2, 2, 0, 2}, 255, 255, 0},
                                         TouchCase{"TwoTouchedKeepThePoint", {1, 0, 0, 1}, 77, 66, 1},
                                         TouchCase{"AnInvalidMiddleKeepsThePoint", {1, 2, 1, 1}, 77, 66, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(TouchRing, TheReaderAdvancesThePositionModuloNine) {
    mp_frame_step_reset_for_tests();
    mp_game_data().ring_position = 40;  // damaged: read as 0
    EXPECT_EQ(touch_ring_position(), 0u);
    for (int i = 0; i < 9; ++i) touch_ring_advance();
    EXPECT_EQ(touch_ring_position(), 0u);
    touch_ring_advance();
    EXPECT_EQ(touch_ring_position(), 1u);
}

TEST(InfoBlocks, EmptyAndEqualCompareThreeWords) {
    const u8 zero[6] = {}, a[6] = {1, 0, 0, 0, 0, 0}, b[6] = {1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(info_block_empty(zero));
    EXPECT_FALSE(info_block_empty(a));
    EXPECT_TRUE(info_block_equal(a, b));
    EXPECT_FALSE(info_block_equal(a, zero));
}

// A record as a console sends it: fresh, with its frame and keys.
void stamp(int slot, u32 frame, u16 keys, u16 flags = kMpFresh) {
    u8* r = online::link().records[slot];
    std::memset(r, 0, 32);
    r[kSendFlags] = static_cast<u8>(flags);
    r[kSendFlags + 1] = static_cast<u8>(flags >> 8);
    std::memcpy(r + kSendFrame, &frame, 4);
    r[kSendKeys] = static_cast<u8>(keys);
    r[kSendKeys + 1] = static_cast<u8>(keys >> 8);
    r[kSendX] = static_cast<u8>(slot + 1);
    online::link().live[slot] = true;
}

// Brings the game's session up as a parent over the fake with `players`.
bool parent_running(int players) {
    comms_reset_for_tests();  // no count or slot record of an earlier test
    mp_frame_step_reset_for_tests();
    online::install_fake(players);
    if (!online::game_wireless_up()) return false;
    wl_go_parent();
    std::vector<online::Reply> log;
    int twice = 0;
    online::run_turns(4, log, twice);
    online::link_up(3, 0, players);
    online::run_turns(8, log, twice);
    session_role_byte() = 1;
    return wl_session_status() == kWlParentRunning;
}

TEST(InfoExchange, ARoundFillsEveryFreshSlotsReceiveRecord) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(3)) return;
        for (int s = 0; s < 3; ++s) stamp(s, 0, static_cast<u16>(0x100 + s));
        online::link().round_ready = true;
        mp_game_data().local.keys = 0x100;
        mp_local_flags() = kMpFresh;
        mp_game_data().info.ack_countdown = 0;
        mp_info_exchange();
        const MpGameData& d = mp_game_data();
        for (int s = 0; s < 4; ++s) {
            out.values[s] = d.receive[s].keys;
            out.values[4 + s] = d.receive[s].stylus_x;
        }
        out.values[8] = d.fresh_peers;
        out.values[9] = d.status;
        out.values[10] = session_role_byte();
        u16 handed_keys = 0;
        std::memcpy(&handed_keys, online::link().handed + kSendKeys, 2);
        out.values[11] = handed_keys;
        out.values[12] = d.info.countdown;  // the others are fresh in the normal form: no information rounds
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0x100u);
    EXPECT_EQ(r.values[1], 0x101u);
    EXPECT_EQ(r.values[2], 0x102u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[5], 2u);
    EXPECT_EQ(r.values[8], 3u);
    EXPECT_TRUE(r.values[9] & kStatusRoundSeen);
    EXPECT_FALSE(r.values[9] & kStatusBoundExpired);
    EXPECT_EQ(r.values[10], 1u);
    EXPECT_EQ(r.values[11], 0x100u);
    EXPECT_EQ(r.values[12], 0u);
}

// The input phase's download-play step, when the records' bring-up has not
// run (the build carries no tables to check them by), still runs the frame
// input: a seated session exchanges its round there and every slot's record
// comes in; no bring-up means no record switch, not no session.
TEST(InfoExchange, WithoutTheDownloadPlayBringUpTheInputPhaseStillExchangesTheRound) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        for (int s = 0; s < 2; ++s) stamp(s, 0, static_cast<u16>(0x200 + s));
        online::link().round_ready = true;
        mp_game_data().info.ack_countdown = 0;
        u64 before = 0, rounds_before = 0;
        comms_counters_get(&before, &rounds_before);
        out.values[0] = download_play_bringup_done();
        download_play_frame_step();
        u64 exchanges = 0, rounds = 0;
        comms_counters_get(&exchanges, &rounds);
        out.values[1] = exchanges - before;
        out.values[2] = rounds - rounds_before;
        out.values[3] = mp_game_data().receive[1].keys;
        out.values[4] = session_role_byte();
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_GE(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 0x201u);
    EXPECT_EQ(r.values[4], 1u);
}

TEST(InfoExchange, TheParentStartsItsInformationRoundsWhenTheOthersAreInTheInformationForm) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        stamp(0, 0, 0);
        stamp(1, 0, 0, kMpFresh | kMpInfoMode);
        online::link().round_ready = true;
        MpGameData& d = mp_game_data();
        mp_local_flags() = kMpFresh;
        const u8 id[6] = {1, 2, 3, 4, 5, 6};
        std::memcpy(d.info.identifiers[0][0], id, 6);  // the first identifier names parent block 1
        std::memcpy(d.info.identifiers[1][2], id, 6);  // and the second table's third entry: block 7
        std::memset(d.info.blocks[1], 0x5A, kMpInfoBlockBytes);
        mp_info_exchange();
        out.values[0] = d.info.countdown;
        out.values[1] = d.info.blocks[7][0];
        out.values[2] = d.info.blocks[7][kMpInfoBlockBytes - 1];
        out.values[3] = d.info.blocks[5][0];
        out.values[4] = d.info.blocks[6][0];
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 5u);
    EXPECT_EQ(r.values[1], 0x5Au);
    EXPECT_EQ(r.values[2], 0x5Au);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 0u);
}

TEST(InfoExchange, ASlotOnAnotherFrameSetsTheMismatchAndTakesSlotZerosFrame) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        stamp(0, 5, 0);
        stamp(1, 9, 0);
        online::link().round_ready = true;
        mp_game_data().local.frame = 5;
        mp_local_flags() = kMpFresh;
        mp_game_data().info.countdown = 1;
        mp_game_data().info.short_bound = 1;
        mp_info_exchange();
        out.values[0] = mp_game_data().status;
        out.values[1] = mp_game_data().local.frame;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(r.values[0] & kStatusFrameMismatch);
    EXPECT_EQ(r.values[1], 5u);
}

// With an input delay the round handed back holds records of an earlier
// frame: the frame check compares the slots with the own record of that
// round, not with the local frame.
struct FrameCheckCase {
    const char* name;
    u32 local, slot0, slot1;
    bool mismatch;
    u32 local_after;
};

class FrameCheck : public testing::TestWithParam<FrameCheckCase> {};

TEST_P(FrameCheck, TheSlotsAgainstTheOwnRecordOfTheRound) {
    const FrameCheckCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&c](Record& out) {
        if (!parent_running(2)) return;
        stamp(0, c.slot0, 0);
        stamp(1, c.slot1, 0);
        online::link().round_ready = true;
        mp_game_data().local.frame = c.local;
        mp_local_flags() = kMpFresh;
        mp_game_data().info.short_bound = 1;
        mp_info_exchange();
        u64 exchanges = 0;
        comms_counters_get(&exchanges, nullptr);
        out.values[0] = mp_game_data().status;
        out.values[1] = mp_game_data().local.frame;
        out.values[2] = exchanges;
    }, 60);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ((r.values[0] & kStatusFrameMismatch) != 0, c.mismatch);
    EXPECT_EQ(r.values[1], c.local_after);
    // A round that passes the check ends the step at once.
    if (!c.mismatch) EXPECT_EQ(r.values[2], 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameCheck,
                         testing::Values(FrameCheckCase{"InStepWithoutDelay", 5, 5, 5, false, 5},
                                         FrameCheckCase{"InStepTwoFramesBehind", 12, 10, 10, false, 12},
                                         FrameCheckCase{"InStepFiveFramesBehind", 605, 600, 600, false, 605},
                                         FrameCheckCase{"AChildOutOfStepBehindADelay", 12, 10, 8, true, 12}),
                         [](const auto& info) { return info.param.name; });

TEST(InfoExchange, WithoutRoundsTheBoundDropsTheSessionToSolo) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        mp_game_data().info.short_bound = 1;
        mp_info_exchange();
        out.values[0] = mp_game_data().status;
        out.values[1] = session_role_byte();
        u64 exchanges = 0;
        comms_counters_get(&exchanges, nullptr);
        out.values[2] = exchanges;
    }, 60);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(r.values[0] & kStatusBoundExpired);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_GE(r.values[2], 300u);
}

u16 handed_flags() {
    u16 flags = 0;
    std::memcpy(&flags, online::link().handed + kSendFlags, 2);
    return flags;
}

// The game's sync round goes out with this console's record and comes back
// through the sync-arrived byte once every fresh record carries the request;
// a console that has not asked yet keeps it pending.
struct SyncCase {
    const char* name;
    u16 other;  // slot 1's flags
    bool arrives;
};

class SyncRound : public testing::TestWithParam<SyncCase> {};

TEST_P(SyncRound, TheGamesRequestReachesTheLinkAndItsAnswerTheGame) {
    const SyncCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&c](Record& out) {
        if (!parent_running(2)) return;
        mp_game_data().info.ack_countdown = 0;
        VsRequestSync();
        out.values[0] = VsSyncArrived();  // no round yet
        stamp(0, 0, 0, kMpFresh | kMpPendingRequest);
        stamp(1, 0, 0, c.other);
        online::link().round_ready = true;
        mp_local_flags() |= kMpFresh;
        mp_info_exchange();
        out.values[1] = handed_flags();
        out.values[2] = mp_local_flags();
        out.values[3] = VsSyncArrived();
        out.values[4] = VsSyncArrived();
        out.values[5] = mp_local_flags();
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u) << "nothing arrives before a round";
    EXPECT_TRUE(r.values[1] & kMpPendingRequest) << "the request travels with this console's record";
    EXPECT_EQ((r.values[2] & kMpPendingRequest) == 0, c.arrives) << "the link takes the request it answers";
    EXPECT_EQ(r.values[3], c.arrives ? 1u : 0u);
    EXPECT_EQ(r.values[4], 0u) << "the answer is taken once";
    EXPECT_TRUE(r.values[5] & kMpPendingRequest) << "polling asks again";
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncRound,
                         testing::Values(SyncCase{"EveryConsoleAsked", kMpFresh | kMpPendingRequest, true},
                                         SyncCase{"TheOtherHasNotAsked", kMpFresh, false},
                                         SyncCase{"TheOtherIsSilent", 0, true}),
                         [](const auto& info) { return info.param.name; });

// The loading handshake: the game shows bit 14 while it loads; once every
// console does, the link sets bit 13, which the game waits on, and clears it
// again once the others have finished.
TEST(LoadingHandshake, TheLinksAnswerReachesTheGame) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        Session_SetFlag14();
        mp_local_flags() |= kMpFresh;
        stamp(0, 0, 0, kMpFresh | kMpHandshakeB);
        stamp(1, 0, 0, kMpFresh | kMpHandshakeB);
        online::link().round_ready = true;
        out.values[0] = Session_TestFlag13();
        mp_info_exchange();
        out.values[1] = handed_flags();
        out.values[2] = Session_TestFlag13();
        Session_ClearFlag14();
        mp_local_flags() |= kMpFresh;
        stamp(0, 0, 0, kMpFresh | kMpHandshakeA);
        stamp(1, 0, 0, kMpFresh);
        online::link().round_ready = true;
        mp_info_exchange();
        out.values[3] = Session_TestFlag13();
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_TRUE(r.values[1] & kMpHandshakeB) << "the game's loading bit travels with the record";
    EXPECT_EQ(r.values[2], 1u) << "every console loads: the link's bit 13 reaches the game";
    EXPECT_EQ(r.values[3], 0u) << "the others have finished: cleared again";
}

TEST(InfoExchange, SlotZeroInTheInformationFormKeepsTheTurnFromCounting) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!parent_running(2)) return;
        stamp(0, 0, 0, kMpFresh | kMpInfoMode);
        stamp(1, 0, 0);
        online::link().round_ready = true;
        mp_game_data().info.short_bound = 1;
        mp_info_exchange();  // the round came, but in the information form: it waits on
        u64 exchanges = 0, rounds = 0;
        comms_counters_get(&exchanges, &rounds);
        out.values[0] = exchanges;
        out.values[1] = rounds;
        out.values[2] = mp_game_data().status;
    }, 60);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_GT(r.values[0], 1u);
    EXPECT_TRUE(r.values[2] & kStatusBoundExpired);
}

struct RoleCase {
    const char* name;
    u8 role;
    u8 role_after;
    bool solo_step;  // the local block copied into the receive records
};

class FrameInput : public testing::TestWithParam<RoleCase> {};

TEST_P(FrameInput, TheRoleByteDecidesTheStep) {
    const RoleCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        comms_install_transport(nullptr);
        mp_frame_step_reset_for_tests();
        session_role_byte() = c.role;
        set_reg(0x04000130, static_cast<u16>(~0x0009u & 0x3ff), 2);
        *reinterpret_cast<volatile u16*>(std::uintptr_t{0x027FFFA8}) = static_cast<u16>(~0x0009u);
        wide_frame_input();
        out.values[0] = session_role_byte();
        out.values[1] = mp_game_data().local.keys;
        out.values[2] = mp_game_data().receive[0].keys;
        out.values[3] = mp_game_data().local.frame;
        out.values[4] = mp_game_data().receive[0].stylus_x;
        // What the scenes read of player 0: its key word and touch words.
        out.values[5] = GetPlayerKeyWord(0);
        const u16* touch = GetPlayerTouchRecord(0);
        out.values[6] = touch ? touch[0] : 0xDEAD;
        out.values[7] = touch ? touch[2] : 0xDEAD;
        // Every slot's record holds the local block in solo play.
        out.values[8] = mp_game_data().receive[1].keys;
        out.values[9] = mp_game_data().receive[kMpSlots - 1].keys;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], c.role_after);
    // A key is held when both words read it low: A and START.
    EXPECT_EQ(r.values[1], 0x0009u);
    EXPECT_EQ(r.values[2], c.solo_step ? 0x0009u : 0u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], c.solo_step ? 255u : 0u);  // no touch in the ring
    EXPECT_EQ(r.values[5], r.values[2]);
    EXPECT_EQ(r.values[6], r.values[4]);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_EQ(r.values[8], r.values[2]);
    EXPECT_EQ(r.values[9], r.values[2]);
}

// The solo step clears the local block's fresh bit and gives every slot the
// same record, whatever the slots held before.
TEST(FrameInput, TheSoloStepCopiesTheLocalBlockIntoEverySlotWithoutItsFreshBit) {
    mp_frame_step_reset_for_tests();
    MpGameData& g = mp_game_data();
    for (MpReceiveRecord& rec : g.receive) rec.keys = 0x0155, rec.unused_0a = 9, rec.flags = kMpFresh;
    mp_local_flags() = kMpFresh | kMpHandshakeA;
    g.local.keys = 0x0201;
    g.local.stylus_x = 33;
    g.local.info[0] = 0x5A;
    mp_solo_step();
    EXPECT_EQ(mp_local_flags(), kMpHandshakeA);
    for (int slot = 0; slot < kMpSlots; ++slot) {
        const MpReceiveRecord& rec = g.receive[slot];
        EXPECT_EQ(rec.flags, kMpHandshakeA) << slot;
        EXPECT_EQ(rec.keys, 0x0201) << slot;
        EXPECT_EQ(rec.stylus_x, 33) << slot;
        EXPECT_EQ(rec.info[0], 0x5A) << slot;
        EXPECT_EQ(rec.unused_0a, 0) << slot;
    }
}

// The scenes' view of a player's input record: its touch words from the
// record's stylus x on, its key word; a player outside the sixteen slots has
// neither.
TEST(PlayerInput, TheTouchWordsAndKeyWordOfEachSlotsRecord) {
    mp_frame_step_reset_for_tests();
    MpReceiveRecord& rec = mp_game_data().receive[15];
    rec.stylus_x = 120;
    rec.stylus_y = 80;
    rec.touch = 1;
    rec.unused_0a = 7;
    rec.keys = 0x0402;
    const u16* touch = GetPlayerTouchRecord(15);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch[0], 120);
    EXPECT_EQ(touch[1], 80);
    EXPECT_EQ(touch[2], 1);
    EXPECT_EQ(touch[3], 7);
    EXPECT_EQ(GetPlayerKeyWord(15), 0x0402);
    EXPECT_EQ(GetPlayerKeyWord(14), 0);
    for (int player : {-1, 16, 1000}) {
        EXPECT_EQ(GetPlayerTouchRecord(player), nullptr) << player;
        EXPECT_EQ(GetPlayerKeyWord(player), 0) << player;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameInput,
                         testing::Values(RoleCase{"Solo", 0, 0, true}, RoleCase{"UnknownRoleBecomesSolo", 7, 0, true},
                                         RoleCase{"DownloadPlayRefused", 3, 0, false}),
                         [](const auto& info) { return info.param.name; });

TEST(WfsAlloc, AllocatesAlignedFromTheDefaultHeapAndGivesBack) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        if (!game_heap::install(game_heap::region<1u << 20>(), 1u << 20)) return;
        void* block = wfs_alloc(nullptr, 100, nullptr);
        out.values[0] = block != nullptr;
        out.values[1] = reinterpret_cast<std::uintptr_t>(block) % 32;
        out.values[2] = wfs_alloc(nullptr, 0, block) == nullptr;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 1u);
}

}  // namespace
