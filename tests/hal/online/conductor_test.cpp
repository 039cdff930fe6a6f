// The session conductor over the fake transport: the sleep pump and its chain,
// the start-up hold with and without a time limit, the re-seat of a dropped
// live session, the key register and its injection, and the switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/online/comms_conductor.h"
#include "hal/online/mp_frame_step.h"
#include "host/settings/settings.h"
#include "host/settings/settings_internal.h"
#include "src/framework/scene.h"
#include "tests/support/online_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The console's key input register. A pressed key reads as a 0 bit there, which is why the
// injection test compares complements.
constexpr u32 kKeyRegister = 0x04000130;

// The conductor's pump takes the seat but keeps the hook it found there. It still polls the
// transport itself and returns the hook's answer.
TEST(SleepPump, AChainedHookStillPollsButDecidesTheAnswer) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        comms_reset_for_tests();  // no receive, pump or chain of an earlier test
        conductor_reset_for_tests();
        online::install_fake(2);
        // Seated before comms_pump_install, which can chain only what is already there. The answer
        // is turn + 6, so a 7 for turn 1 and an 8 for turn 2 can only come from this hook.
        comms_sleep_pump_set([](u32 turn) { return static_cast<int>(turn + 6); });
        comms_pump_install();
        out.values[0] = comms_sleep_pump_get() == &comms_sleep_pump;
        out.values[1] = comms_sleep_pump(1);
        // One poll after one pump call shows that having a chain does not replace the pump's own
        // work on the transport.
        out.values[2] = online::link().polls;
        comms_pump_install();  // a second call does nothing
        // Were the second install to chain whatever sits in the seat, it would chain the pump to
        // itself. The 8 shows that the first hook is still the one being asked.
        out.values[3] = comms_sleep_pump(2);
    });
    EXPECT_CHILD_RAN(run, r);
    // Stops here when the child failed, with its error output, because the record's values then
    // mean nothing.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 7u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 8u);
    EXPECT_THAT(run.err, HasSubstr("HOLE 1 is closed, chaining the pump that was already there\n"));
}

// Without a link the pump polls once and returns. With a link it keeps polling for a receive until
// its time slice is over. The answer is 0 both times, as there is no hook to ask.
TEST(SleepPump, WithoutAChainItAnswersZeroAndALinkedTransportIsPolledThroughTheSlice) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        comms_reset_for_tests();  // no receive, pump or chain of an earlier test
        conductor_reset_for_tests();
        online::install_fake(2);
        comms_pump_install();
        out.values[0] = comms_sleep_pump(0);
        out.values[1] = online::link().polls;
        // From here on the transport is linked, so the next pump call takes the path that waits.
        // No receive is ever counted in this test, so the wait runs its full length.
        online::link_up(3, 0, 2);
        out.values[2] = comms_sleep_pump(0);
        out.values[3] = online::link().polls;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 0u);
    // The total includes the one poll made before the link came up. The bound is loose because the
    // number of polls in a slice depends on the machine's speed.
    EXPECT_GT(r.values[3], 3u);  // polled again through the 16 ms without a receive
    EXPECT_THAT(run.err, HasSubstr("HOLE 1 is closed\n"));
}

// One start-up: the child's environment and link, then the outcome expected from
// comms_startup_wait and from its output.
struct WaitCase {
    const char* name;
    ChildEnv env;
    bool transport;
    int link_at_turn;  // -1: never
    // 0 when the wait returns. 2 when the time limit runs out, in which case the process ends
    // inside the wait and no answer is recorded.
    int exit_code;
    bool answer;
    // Texts that must appear in the child's error output. Their order is not checked.
    std::vector<const char*> lines;
    // Texts that must not appear, which shows that a case did not take another case's path.
    std::vector<const char*> absent;
};

class StartupWait : public testing::TestWithParam<WaitCase> {};

TEST_P(StartupWait, TheWorldIsHeldUntilThePlayersAreIn) {
    const WaitCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child(c.env, r, [&](Record& out) {
        // The child's own environment decides: earlier tests of this program
        // may have read the settings' switches in the parent.
        settings_reset_for_test(nullptr);
        if (c.transport) {
            online::install_fake(1);
            if (!online::game_wireless_up()) return;
        } else {
            comms_install_transport(nullptr);
        }
        // Prints the state it is given, so that the progress calls can be checked as text. It has
        // to be seated before the wait begins. The time-limit case expects states 0 and 2, and the
        // case without a limit expects no call.
        comms_wait_hook_install([](int state) { std::fprintf(stderr, "progress %d\n", state); });
        comms_seat_request(1);
        // Turn 0 means that the link is already up when the wait begins, so the wait has nothing
        // to hold for.
        if (c.link_at_turn == 0) online::link_up(3, 0, 2);
        // The budget is 10 turns. Naming a player count in VORNAX_VS_PLAYERS stretches it to 60,
        // as the case with three wanted players shows.
        out.values[0] = comms_startup_wait(10) ? 1 : 0;
        out.values[1] = mp_game_data().info.open_oneshot;
        out.values[2] = online::link().parent_asked;
    }, 30);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, c.exit_code) << run.err;
    // With exit code 2 the child ended before it could store an answer, so there is nothing to
    // compare.
    if (c.exit_code == 0) EXPECT_EQ(r.values[0], c.answer ? 1u : 0u);
    for (const char* line : c.lines) EXPECT_THAT(run.err, HasSubstr(line));
    for (const char* line : c.absent) EXPECT_THAT(run.err, Not(HasSubstr(line)));
}

// Without a time limit, a wait that runs out gives up and lets the world start with whoever is
// there. With a positive VORNAX_COMMS_WAIT_MS, a missing player ends the process with code 2 and
// no solo world is seated. Zero and negative values count as no limit, so those cases must end
// with the turn message and without the word "required".
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWait,
    testing::Values(
        WaitCase{"NoTransportBootsSoloAtOnce", {}, false, -1, 0, false, {}, {"holding the world seat"}},
        WaitCase{"AlreadyLinkedBootsAtOnce", {}, true, 0, 0, true, {}, {"holding the world seat"}},
        WaitCase{"NoLinkNoLimitBootsSolo",
                 {},
                 true,
                 -1,
                 0,
                 false,
                 {"holding the world seat until the session joins",
                  "the session did not come up within 10 turns; seating a single-player world. THIS IS NOT A HANG"},
                 {"progress", "this world wants"}},
        WaitCase{"ThreeWantedGetSixTimesTheTurns",
                 {{"VORNAX_VS_PLAYERS", "3"}},
                 true,
                 -1,
                 0,
                 false,
                 {"this world wants 3 players (VORNAX_VS_PLAYERS), so the seat waits for all 3",
                  "the session reached 1 of the 3 players it was told to expect within 60 turns. Seating the world with "
                  "what turned up: slots past 0 will have no console driving them."},
                 {}},
        WaitCase{"ATimeLimitWithAMissingPlayerEndsWithCodeTwo",
                 {{"VORNAX_COMMS_WAIT_MS", "300"}},
                 true,
                 -1,
                 2,
                 false,
                 {"this world wants 2 players", "required multiplayer startup: waiting up to 300 ms for 2 players\n",
                  "multiplayer startup timed out after 300 ms (1/2 players); no solo world was seated\n", "progress 0\n",
                  "progress 2\n"},
                 {"THIS IS NOT A HANG"}},
        WaitCase{"ZeroIsNoTimeLimit", {{"VORNAX_COMMS_WAIT_MS", "0"}}, true, -1, 0, false, {"within 10 turns"}, {"required"}},
        WaitCase{"NegativeIsNoTimeLimit", {{"VORNAX_COMMS_WAIT_MS", "-5"}}, true, -1, 0, false, {"within 10 turns"}, {"required"}}),
    [](const auto& info) { return info.param.name; });

// The budget counts turns since the last arrival and not since the start, so a slowly filling
// session is not cut off while players are still coming in.
TEST(StartupWait, AnArrivalRestartsTheBudget) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_VS_PLAYERS", "3"}}, r, [](Record& out) {
        online::install_fake(1);
        if (!online::game_wireless_up()) return;
        comms_seat_request(2);
        // The second player arrives at turn 50 of the 60: the wait goes on for
        // another full budget, so it ends after 110 turns.
        static int polls = 0;
        static const CommsTransport* base = comms_get_transport();
        // A copy of the fake table with its own poll. It is static because the seam keeps the
        // address, and the counter is static because the poll entry cannot capture.
        static CommsTransport counting = *base;
        counting.poll = [] {
            // The link now reports 2 players of the 3 wanted. That is an arrival, which restarts
            // the budget, but not enough to end the wait.
            if (++polls == 50) online::link_up(4, 1, 2);
        };
        comms_install_transport(&counting);
        out.values[0] = comms_startup_wait(10);
        // The wait polls once in each turn, so the poll count is also the number of turns: 50
        // until the arrival and 60 after it.
        out.values[1] = polls;
        // Asking for seat 2 leads to one become_child request, which is not repeated on the later
        // turns.
        out.values[2] = online::link().child_asked;
    }, 30);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 110u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_THAT(run.err, HasSubstr("the session reached 2 of the 3 players it was told to expect within 60 turns"));
}

// When the wanted players are in, the wait answers true, stores the link's slot as the game's slot
// and clears the local record.
TEST(StartupWait, TheSessionUpSeatsTheCommsSlot) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_VS_PLAYERS", "2"}}, r, [](Record& out) {
        online::install_fake(1);
        if (!online::game_wireless_up()) return;
        comms_seat_request(2);
        static int polls = 0;
        static CommsTransport counting = *comms_get_transport();
        counting.poll = [] {
            // The fifth poll brings both wanted players in with this console in slot 3. That is
            // why the message says 5 turns and slot 3.
            if (++polls == 5) online::link_up(4, 3, 2);
        };
        comms_install_transport(&counting);
        // A marker left in the local record. It must read 0 afterwards, so that no frame number
        // from before the session is carried into it.
        mp_game_data().local.frame = 99;
        out.values[0] = comms_startup_wait(100);
        out.values[1] = mp_game_data().comms_slot;
        out.values[2] = mp_game_data().local.frame;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 3u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_THAT(run.err, HasSubstr("session up after 5 turns: link=4 slot=3 players=2 -- seated data_020a0f10 = 3"));
}

// The link stays up while the role is cleared before each frame. The conductor must notice the
// contradiction and seat the session again each time, without filling the log.
TEST(Reseat, ADroppedLiveSessionIsSeatedAgainAndTheThousandthIsReported) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        online::install_fake(2);
        online::link_up(4, 1, 2);
        for (int i = 0; i < 2000; ++i) {
            // Plays the part of the game dropping to solo. It is repeated in each pass because the
            // conductor's frame puts the role back to 2.
            session_role_byte() = 0;
            comms_conductor_frame(0);
        }
        out.values[0] = session_role_byte();
        // One abandoned round for each re-seat: 2000 drops give 2000 of both.
        out.values[1] = online::link().abandons;
        out.values[2] = conductor_counters().reseats;
        out.values[3] = mp_game_data().info.open_oneshot;
    }, 60);
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 2000u);
    EXPECT_EQ(r.values[2], 2000u);
    EXPECT_EQ(r.values[3], 0u);
    const std::string& e = run.err;
    // The first and the last place where the text is found are the same, so the full message is
    // not repeated for later drops.
    EXPECT_EQ(e.find("the ROM dropped the session to solo"), e.rfind("the ROM dropped the session to solo"));
    EXPECT_THAT(e, HasSubstr("still connected (link=4). Re-seating"));
    const std::string thousand = "dropped the session to solo 1000 times";
    // Two failed searches would also compare equal, so the presence of the text is checked before
    // its uniqueness.
    EXPECT_NE(e.find(thousand), std::string::npos);
    EXPECT_EQ(e.find(thousand), e.rfind(thousand));
    EXPECT_THAT(e, HasSubstr("dropped the session to solo 2000 times"));
    // After the first drop only the round thousands are reported. Drop 1001 must therefore be
    // silent, while 1000 and 2000 each have a line.
    EXPECT_THAT(e, Not(HasSubstr("1001 times")));
    EXPECT_THAT(e, HasSubstr("  [conductor] bands OK"));
}

// Runs the same steps with the switch off and on. Off, save answers 0 and touches nothing. On,
// both role words read 0 between save and restore, and a zero record is handed to the transport in
// the meantime.
TEST(OwnerSyncSeat, TheRoleWordsAreSetAsideForTheFrameAndARoundKeepsMoving) {
    for (int on = 0; on < 2; ++on) {
        ChildEnv env;
        if (on) env["VORNAX_OWNER_SYNC"] = "1";
        Record r;
        ChildRun run = run_boot_child(env, r, [](Record& out) {
            settings_reset_getter_caches();  // the switch as this child's environment has it
            online::install_fake(2);
            // A pattern without zero bytes, so that a zero found later must have been written by
            // the exchange.
            std::memset(online::link().handed, 0xAA, 32);
            session_role_byte() = 2;
            mp_game_data().previous_role = 2;
            out.values[0] = owner_sync_seat_save();
            out.values[1] = session_role_byte();
            out.values[2] = mp_game_data().previous_role;
            // Both role words must read 2 again after this, in either pass.
            owner_sync_seat_restore();
            out.values[3] = session_role_byte();
            out.values[4] = mp_game_data().previous_role;
            // Counts the zero bytes in the 32 handed to the transport: 32 when the empty record
            // was sent, 0 when the pattern was left alone.
            int zeros = 0;
            for (u8 b : online::link().handed) zeros += b == 0;
            out.values[5] = static_cast<u64>(zeros);
        });
        EXPECT_CHILD_RAN(run, r);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[0], on ? 1u : 0u);
        EXPECT_EQ(r.values[1], on ? 0u : 2u);
        EXPECT_EQ(r.values[2], on ? 0u : 2u);
        EXPECT_EQ(r.values[3], 2u);
        EXPECT_EQ(r.values[4], 2u);
        EXPECT_EQ(r.values[5], on ? 32u : 0u);  // the all-zero record went to the transport
    }
}

struct InjectCase {
    const char* name;
    const char* list;  // null: unset
    // The exchange count the child starts with. Toggling measures its periods in exchanges, so
    // this chooses the period.
    u64 exchanges;
    u16 real_key;
    // The chosen keys as pressed bits, before the complement that goes into the register.
    u16 want_key;
    // Whether comms_inject_touch must answer that it has a touch. x and y are compared only in
    // that case.
    bool touch;
    int x, y;
};

class Injection : public testing::TestWithParam<InjectCase> {};

TEST_P(Injection, TheKeyRegisterHoldsTheComplementOfTheChosenKey) {
    const InjectCase c = GetParam();
    ChildEnv env;
    if (c.list) env["VORNAX_COMMS_INJECT"] = c.list;
    Record r;
    ChildRun run = run_boot_child(env, r, [&](Record& out) {
        comms_install_transport(nullptr);
        // Sets the clock for the toggle. With toggle=10, a count of 9 falls in period 0 and takes
        // key, 10 falls in period 1 and takes key2, and 25 falls in period 2 and takes key again.
        comms_counters_set(c.exchanges, 0);
        comms_conductor_frame(c.real_key);
        out.values[0] = reg(kKeyRegister, 2);
        int touch = 0, x = 0, y = 0;
        out.values[1] = comms_inject_touch(&touch, &x, &y);
        out.values[2] = static_cast<u64>(x);
        out.values[3] = static_cast<u64>(y);
        out.values[4] = static_cast<u64>(touch);
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Only the bits of 0x2fff are compared. For a wanted key of 0x0021 the complement is 0xFFDE,
    // so the register must show 0x2FDE under the mask.
    EXPECT_EQ(r.values[0] & 0x2fff, static_cast<u16>(~c.want_key) & 0x2fffu);
    EXPECT_EQ(r.values[1], c.touch ? 1u : 0u);
    if (c.touch) {
        EXPECT_EQ(r.values[2], static_cast<u64>(c.x));
        EXPECT_EQ(r.values[3], static_cast<u64>(c.y));
        EXPECT_EQ(r.values[4], 1u);
    }
    // An unset or empty list passes the frame's keys through, so the injection message is required
    // only for a list with content.
    if (c.list && *c.list) EXPECT_THAT(run.err, HasSubstr("[comms:conductor] injecting key=0x"));
}

// Numbers are read with their C prefixes, so 017 is 15 and 0x28 is 40. An item without an equals
// sign stops the reading, so the second key in "key=0x4,junk,key=0x8" has no effect. A list that
// names no key still replaces the frame's keys: in TouchAndPoint the held 0x10 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Injection,
    testing::Values(InjectCase{"UnsetPassesTheFramesKeys", nullptr, 0, 0x0103, 0x0103, false, 0, 0},
                    InjectCase{"EmptyPassesTheFramesKeys", "", 0, 0x0040, 0x0040, false, 0, 0},
                    InjectCase{"KeyReplacesTheFramesKeys", "key=0x21", 0, 0x0040, 0x0021, false, 0, 0},
                    InjectCase{"ToggleEvenPeriodTakesTheFirstKey", "key=0x1,toggle=10,key2=0x2", 9, 0, 0x0001, false, 0, 0},
                    InjectCase{"ToggleOddPeriodTakesTheSecondKey", "key=0x1,toggle=10,key2=0x2", 10, 0, 0x0002, false, 0, 0},
                    InjectCase{"ToggleBackToTheFirstKey", "key=0x1,toggle=10,key2=0x2", 25, 0, 0x0001, false, 0, 0},
                    InjectCase{"OctalAndBlanksAndCommas", " ,, key=017", 0, 0, 0x000F, false, 0, 0},
                    InjectCase{"AnItemWithoutEqualsEndsTheList", "key=0x4,junk,key=0x8", 0, 0, 0x0004, false, 0, 0},
                    InjectCase{"TouchAndPoint", "touch=1,x=30,y=0x28", 0, 0x10, 0x0000, true, 30, 40},
                    InjectCase{"TouchZeroInjectsNoTouch", "touch=0,x=30,y=40", 0, 0, 0, false, 0, 0},
                    InjectCase{"TheKeyIsMaskedTo14Bits", "key=0xffff", 0, 0, 0x2fff, false, 0, 0}),
    [](const auto& info) { return info.param.name; });

// The level checkpoint: state sync's statistics beside the comms status lines,
// once for each level, only with the report switch and a transport.
struct CheckpointCase {
    const char* name;
    ChildEnv env;
    bool transport;
    int lines;  // "[sync:level]" lines over the calls below
};

class LevelCheckpoint : public testing::TestWithParam<CheckpointCase> {};

TEST_P(LevelCheckpoint, ReportsEachLevelOnce) {
    const CheckpointCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child(c.env, r, [&](Record&) {
        if (c.transport) online::install_fake(2);
        else comms_install_transport(nullptr);
        // Forgets the last level reported, so that the first checkpoint below counts as a new one.
        conductor_reset_for_tests();
        // The levels run 3, 3, 3, 7, 7, 3. A report is due when the level differs from the one
        // before, which gives three: 3, 7 and 3 again. Coming back to an earlier level is reported
        // anew.
        for (s8 level : {s8(3), s8(3), s8(3), s8(7), s8(7), s8(3)}) {
            pending_level().currentLevel = level;
            comms_level_checkpoint("level");
        }
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    int sync = 0, comms = 0;
    // Moves on by one character after each find, so that the loop ends and each occurrence is
    // counted once.
    for (std::size_t at = run.err.find("[sync:level] "); at != std::string::npos; at = run.err.find("[sync:level] ", at + 1))
        ++sync;
    for (std::size_t at = run.err.find("[comms:level]"); at != std::string::npos; at = run.err.find("[comms:level]", at + 1))
        ++comms;
    EXPECT_EQ(sync, c.lines) << run.err;
    // Only the presence of the comms lines is compared, because one status print has many lines
    // with the same prefix.
    EXPECT_EQ(comms > 0, c.lines > 0) << "the comms status lines stand beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelCheckpoint,
    testing::Values(CheckpointCase{"ReportAndTransport", {{"VORNAX_COMMS_REPORT", "1"}}, true, 3},
                    CheckpointCase{"NoReportSwitch", {}, true, 0},
                    CheckpointCase{"NoTransport", {{"VORNAX_COMMS_REPORT", "1"}}, false, 0}),
    [](const auto& info) { return info.param.name; });

struct SwitchCase {
    const char* name;
    ChildEnv env;
    bool transport;
    bool fanout;
    int players;
    // A message the child must print, or null when the case makes no demand on the output.
    const char* line;
};

class Switches : public testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, FanOutAndVersusCount) {
    const SwitchCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child(c.env, r, [&](Record& out) {
        // The child's own environment decides: earlier tests of this program
        // may have read the settings' switches in the parent.
        settings_reset_for_test(nullptr);
        if (c.transport)
            online::install_fake(5);
        else
            comms_install_transport(nullptr);
        // Both answers are taken after the transport is chosen, since each of them falls back on
        // it when no variable decides.
        out.values[0] = comms_fanout_enabled();
        out.values[1] = static_cast<u64>(vs_players_wanted());
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], c.fanout ? 1u : 0u);
    EXPECT_EQ(r.values[1], static_cast<u64>(c.players));
    if (c.line) EXPECT_THAT(run.err, HasSubstr(c.line));
}

// The cases fix an order of precedence. Owner sync turns the fan-out off even when
// VORNAX_COMMS_FANOUT asks for it. That switch otherwise decides, with or without a transport.
// When it is unset, a transport turns the fan-out on, except in adventure mode. The player count
// comes from VORNAX_VS_PLAYERS if it lies in 1..16, else from the transport (5 here), and is 1 in
// solo. A 17 is reported and ignored, leaving 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switches,
    testing::Values(SwitchCase{"SoloHasNoFanOut", {}, false, false, 1, nullptr},
                    SwitchCase{"ATransportFansOut", {}, true, true, 5, nullptr},
                    SwitchCase{"AdventureModeHasNoFanOut", {{"VORNAX_ADVENTURE", "1"}}, true, false, 5, nullptr},
                    SwitchCase{"TheSwitchDecidesWhenSet", {{"VORNAX_COMMS_FANOUT", "1"}}, false, true, 1, nullptr},
                    SwitchCase{"TheSwitchOff", {{"VORNAX_COMMS_FANOUT", "0"}}, true, false, 5, nullptr},
                    SwitchCase{"OwnerSyncHasNoFanOut", {{"VORNAX_OWNER_SYNC", "1"}, {"VORNAX_COMMS_FANOUT", "1"}}, true, false, 5, nullptr},
                    SwitchCase{"PlayersFromTheVariable", {{"VORNAX_VS_PLAYERS", "7"}}, true, true, 7, nullptr},
                    SwitchCase{"PlayersOutOfRange",
                               {{"VORNAX_VS_PLAYERS", "17"}},
                               true,
                               true,
                               5,
                               "[comms:conductor] VORNAX_VS_PLAYERS=17 out of range 1..16; ignored\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
