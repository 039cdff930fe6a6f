// The game's wireless session driven end to end through the program's own
// path: the game's session driver and wireless library, the inter-processor
// FIFO model, the host's second processor, the firmware replacement and the
// comms seam, over a fake transport whose link a test sets by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/online_fixture.h"

namespace {

using online::Reply;
using ::testing::HasSubstr;

// Indices into the values array of the Record that carries results out of the child. Slots 0 to 19
// hold the replies up to the running session and slot 20 their count; slots 21 to 30 hold the
// replies after the shutdown and slot 31 their count. A new index must not overlap either run.
constexpr int kUpValues = 0, kUpCount = 20, kOffValues = 21, kOffCount = 31;
// One word each, written in the child and compared after it ends. The ones that describe an
// exchange are filled only when the case has a transport.
constexpr int kStatusUp = 32, kStatusOff = 33, kAid = 34, kTwice = 35, kExchange = 36, kClosed = 37, kOpened = 38;
constexpr int kMask = 39, kBankedOrAdvanced = 40, kMatches = 41, kMissingAid = 42, kPending = 43, kMode = 44;

// One row of the role table: what to install and link, and the exact replies the game must then
// see. The body has no expected list of its own, so a change in the reply order belongs in the
// rows.
struct SessionCase {
    const char* name;
    bool transport;
    bool parent;
    // Long enough for the replies that need no link to be delivered, so that the start request is
    // already waiting when the link comes up. The parent gets three such replies within its four
    // turns, the child two within its three.
    int turns_before_link;
    int slot;
    int players;
    std::vector<Reply> up;  // the replies, in order, up to the running session
    // Read before wl_go_off. The rows without a transport expect idle here, since their failed
    // start has already shut the radio down.
    u32 status_up;
    std::vector<Reply> off;  // after wl_go_off
};

// Packs a log into the slots from `at` up to, but not including, `count_at`. The count keeps the
// full size even when the log is longer than the room, and the surplus replies are dropped instead
// of overwriting the count.
void store(Record& r, int at, int count_at, const std::vector<Reply>& log) {
    r.values[count_at] = log.size();
    for (size_t i = 0; i < log.size() && at + i < size_t(count_at); ++i) r.values[at + i] = online::pack(log[i]);
}
// The inverse of store. The stored count may exceed the room, so the loop is also bounded by
// `count_at`; otherwise it would unpack the count and the words after it as replies.
std::vector<Reply> load(const Record& r, int at, int count_at) {
    std::vector<Reply> log;
    for (u64 i = 0; i < r.values[count_at] && at + i < u64(count_at); ++i) log.push_back(online::unpack(r.values[at + i]));
    return log;
}

class Session : public testing::TestWithParam<SessionCase> {};

TEST_P(Session, RepliesComeOneATurnInTheGamesOrderAndTheSessionShutsDown) {
    const SessionCase c = GetParam();
    Record r;
    // The console state lives in the child, so the lambda only records numbers and the
    // expectations are checked afterwards from the Record.
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        if (c.transport)
            online::install_fake(c.players);
        else
            comms_install_transport(nullptr);
        if (!online::game_wireless_up()) return;
        if (c.parent)
            wl_go_parent();
        else
            wl_go_child();
        std::vector<Reply> log;
        // Counts the turns that handed over more than one reply. It is passed to each run_turns
        // call and not reset with the log, so the final zero covers start-up and shutdown alike.
        int twice = 0;
        online::run_turns(c.turns_before_link, log, twice);
        // The parent's start is answered at link state 3, the child's at state 4.
        if (c.transport) online::link_up(c.parent ? 3 : 4, c.slot, c.players);
        // With one reply a turn, eight turns cover the longest list that has no earlier turns: the
        // seven replies of the parent without a transport.
        online::run_turns(8, log, twice);
        store(out, kUpValues, kUpCount, log);
        out.values[kStatusUp] = wl_session_status();
        out.values[kOpened] = online::link().opened;
        out.values[kMode] = online::link().mode;

        if (c.transport) {
            // The round has to be complete before the exchange, which is expected to return 1 and
            // publish the records of all players.
            online::complete_round(c.players);
            u8 mine[32] = {0xAB};
            u16 word = 0xFFFF;
            out.values[kExchange] = static_cast<u64>(comms_exchange(mine, &word));
            out.values[kAid] = wl_aid_global();
            // The receive buffer starts with a two-byte mask of the slots present, and the 32-byte
            // records begin at offset 4 in aid order. Aid 2 is therefore at 4 + 64 = 68.
            const u8* buffer = wl_session().receive;
            u16 mask = 0;
            std::memcpy(&mask, buffer, 2);
            out.values[kMask] = mask;
            const Wm10Counters& w = wm10_counters();
            out.values[kBankedOrAdvanced] = c.parent ? w.banked : w.advanced;
            int matches = 0;
            for (int aid = 0; aid < c.players; ++aid) {
                const u8* record = wm_shared_data_address(static_cast<u16>(aid));
                // Checks the address as well as the bytes, so the lookup must point into the
                // receive buffer itself. The address comes first: a null result fails there and
                // never reaches memcmp.
                if (record == buffer + 4 + 32 * aid && std::memcmp(record, online::link().records[aid], 32) == 0)
                    ++matches;
            }
            out.values[kMatches] = matches;
            // Aids run from 0 to players - 1, so this is the first one without a record, and the
            // lookup must answer null.
            out.values[kMissingAid] = wm_shared_data_address(static_cast<u16>(c.players)) == nullptr;
            out.values[kPending] = w.pending;
        }

        // Emptied so that the second list holds only what wl_go_off causes.
        log.clear();
        wl_go_off();
        online::run_turns(8, log, twice);
        store(out, kOffValues, kOffCount, log);
        out.values[kStatusOff] = wl_session_status();
        out.values[kTwice] = twice;
        out.values[kClosed] = online::link().closed;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(load(r, kUpValues, kUpCount), c.up) << run.err;
    EXPECT_EQ(r.values[kStatusUp], c.status_up);
    EXPECT_EQ(load(r, kOffValues, kOffCount), c.off);
    EXPECT_EQ(r.values[kStatusOff], u64{kWlIdle});
    EXPECT_EQ(r.values[kTwice], 0u) << "a turn handed over more than one reply";
    // Without a transport the exchange block was skipped, so the slots read below were never
    // filled.
    if (!c.transport) return;
    EXPECT_EQ(r.values[kOpened], 1u) << "the transport is opened when the game claims its channel";
    EXPECT_EQ(r.values[kMode], 2u) << "with the game's mode word";
    EXPECT_EQ(r.values[kExchange], 1u);
    EXPECT_EQ(r.values[kAid], u64(c.slot)) << "the exchange publishes the own slot as the aid";
    // One bit per player from bit 0 up: three players give (1 << 3) - 1 = 7.
    EXPECT_EQ(r.values[kMask], (1u << c.players) - 1);
    EXPECT_EQ(r.values[kMatches], u64(c.players));
    EXPECT_EQ(r.values[kMissingAid], 1u);
    // The parent banks every child's record in its ring (slots 1 and 2); the
    // child's ring advances by the whole data set.
    EXPECT_EQ(r.values[kBankedOrAdvanced], c.parent ? 2u : 1u);
    if (c.parent) EXPECT_EQ(r.values[kPending], 0x0001u) << "the parent's own seat keeps the ring standing";
    EXPECT_EQ(r.values[kClosed], 1u) << "the reset closes the transport";
}

// The replies wl_go_off brings when a session is running. A start that fails brings the same three
// by itself, which is why the rows without a transport list them among the start-up replies and
// expect nothing after wl_go_off.
const std::vector<Reply> kShutDown = {{kWmApiReset, 0, 0, 1}, {kWmApiPowerOff, 0, 0, 0}, {kWmApiDisable, 0, 0, 0}};

// Both roles, each with and without a transport. The linked child sits in slot 2, not 0, so a
// mix-up of its own slot with the parent's would show in the aid.
INSTANTIATE_TEST_SUITE_P(
    Roles, Session,
    testing::Values(
        SessionCase{"parent",
                    true,
                    true,
                    4,
                    0,
                    3,
                    {{kWmApiEnable, 0, 0, 2},
                     {kWmApiPowerOn, 0, 0, 2},
                     {kWmApiSetParentParam, 0, 0, 2},
                     {kWmApiStartParent, 0, kWmCodeStarted, 9},
                     {kWmApiStartMp, 0, kWmCodeMpStarted, 9},
                     {kWmApiPortSend, 0, 0, 9}},
                    kWlParentRunning,
                    kShutDown},
        SessionCase{"child",
                    true,
                    false,
                    3,
                    2,
                    3,
                    {{kWmApiEnable, 0, 0, 2},
                     {kWmApiPowerOn, 0, 0, 2},
                     {kWmApiStartConnect, 0, kWmCodeConnected, 10},
                     {kWmApiStartMp, 0, kWmCodeMpStarted, 10}},
                    kWlChildRunning,
                    kShutDown},
        SessionCase{"parent_without_transport",
                    false,
                    true,
                    0,
                    0,
                    1,
                    {{kWmApiEnable, 0, 0, 2},
                     {kWmApiPowerOn, 0, 0, 2},
                     {kWmApiSetParentParam, 0, 0, 2},
                     {kWmApiStartParent, kWmFailed, 0, 2},
                     {kWmApiReset, 0, 0, 1},
                     {kWmApiPowerOff, 0, 0, 0},
                     {kWmApiDisable, 0, 0, 0}},
                    kWlIdle,
                    {}},
        SessionCase{"child_without_transport",
                    false,
                    false,
                    0,
                    0,
                    1,
                    {{kWmApiEnable, 0, 0, 2},
                     {kWmApiPowerOn, 0, 0, 2},
                     {kWmApiStartConnect, kWmFailed, kWmCodeConnected, 2},
                     {kWmApiReset, 0, 0, 1},
                     {kWmApiPowerOff, 0, 0, 0},
                     {kWmApiDisable, 0, 0, 0}},
                    kWlIdle,
                    {}}),
    [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// A start-parent reply waits for the transport's link; the association follows
// the transport's players once the status block shows the parent.
TEST(Session, TheParentsReplyWaitsForTheLinkAndTheAssociationFollowsThePlayers) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_IPC_LOG", "1"}}, r, [](Record& out) {
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        wl_go_parent();
        std::vector<Reply> log;
        int twice = 0;
        // The first three turns deliver one reply each. Start parent is then held for the
        // remaining 17 turns, and each of them adds one to the held counter.
        online::run_turns(20, log, twice);
        out.values[0] = log.size();
        out.values[1] = wm7_census_counters().held;
        out.values[2] = wm_status()->state;
        online::link_up(3, 0, 3);
        // Three turns for the three replies still to come: start parent, start MP and port send.
        online::run_turns(3, log, twice);
        out.values[3] = wm_status()->children;
        out.values[4] = wm_status()->mp_ready;
        out.values[5] = wm7_census_counters().association;
        out.values[6] = wm_status()->aid;
        out.values[7] = wm_status()->mp_send_size;
        out.values[8] = wm_status()->mp_recv_size;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 3u) << "enable, power on and set p param; start parent is held";
    // Bits 1 and 2 are the two children; the parent's own bit 0 is not part of the association.
    EXPECT_EQ(r.values[1], 17u);
    EXPECT_EQ(r.values[2], u64{kWmStateIdle});
    EXPECT_EQ(r.values[3], 0x0006u);
    EXPECT_EQ(r.values[4], 0x0006u);
    EXPECT_EQ(r.values[5], 0x0006u);
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], 0x200u);
    // 32 bytes for each of the three players, 96 in all.
    EXPECT_EQ(r.values[8], 0x20u * 3);
    EXPECT_THAT(run.err, HasSubstr("[wm7] association 0x0000 -> 0x0006 (the radio is holding 2 child link(s)); "
                                   "status +0x86 and +0x17e follow it\n"));
    EXPECT_THAT(run.err, HasSubstr("[wm7] command apiid 0x08 start parent (src/func_02061fdc.c) (buffer 0x"));
    EXPECT_THAT(run.err, HasSubstr("[wm7] reply apiid 0x0e code 10 -> the ARM9\n"));
}

// A transport that never links: after 30000 ms the held start-parent reply
// goes to the game as a failure and the game's own radio-failed path shuts the
// radio down.
u64 g_now_ms = 1000;
TEST(Session, AStartTheTransportNeverLinksIsAnsweredAsAFailureAfter30Seconds) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // The test moves this clock by hand, so the bound is reached without real waiting. Only
        // differences between readings matter, not the starting value.
        wm7_clock_for_tests([] { return g_now_ms; });
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        wl_go_parent();
        std::vector<Reply> log;
        int twice = 0;
        // Five turns deliver the three early replies and leave start parent waiting, with its wait
        // stamped before the clock moves.
        online::run_turns(5, log, twice);
        g_now_ms += 29999;
        online::run_turns(1, log, twice);
        // Slot 45 lies past the last named index, so it collides with none of them.
        out.values[45] = log.size();
        g_now_ms += 1;
        // Four replies remain, the failure and the three of the shutdown, so six turns are enough.
        online::run_turns(6, log, twice);
        store(out, kUpValues, kUpCount, log);
        out.values[kStatusUp] = wl_session_status();
        // This slot carries the number of failed waits here, not the double replies it holds in
        // the role test.
        out.values[kTwice] = wm7_census_counters().failed_waits;
        out.values[kClosed] = online::link().closed;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[45], 3u) << "still held a millisecond before the bound";
    const std::vector<Reply> expected = {{kWmApiEnable, 0, 0, 2},
                                         {kWmApiPowerOn, 0, 0, 2},
                                         {kWmApiSetParentParam, 0, 0, 2},
                                         {kWmApiStartParent, kWmFailed, kWmCodeStarted, 2},
                                         {kWmApiReset, 0, 0, 1},
                                         {kWmApiPowerOff, 0, 0, 0},
                                         {kWmApiDisable, 0, 0, 0}};
    EXPECT_EQ(load(r, kUpValues, kUpCount), expected);
    EXPECT_EQ(r.values[kStatusUp], u64{kWlIdle});
    EXPECT_EQ(r.values[kTwice], 1u);
    EXPECT_EQ(r.values[kClosed], 0u) << "a reset from the idle state leaves the transport open";
    // The four turns are the fourth and fifth of the first run, the single turn at 29999 ms and
    // the turn that reaches 30000 ms.
    EXPECT_THAT(run.err, HasSubstr("[wm7] apiid 0x08 waited 30000 ms (4 turns) for the transport to reach state 3 and "
                                   "it never did. Answering with a failure, which is the ROM's own radio-failed "
                                   "path.\n"));
}

// A restore stamps the replies the restored state still owes afresh: their
// wait starts were readings of another run's clock, so the held start-parent
// reply waits its whole bound again from the restore.
TEST(Session, ARestoreStartsTheHeldRepliesWaitAgain) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        wm7_clock_for_tests([] { return g_now_ms; });
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        wl_go_parent();
        std::vector<Reply> log;
        int twice = 0;
        // The start-parent reply must already be owed before the restore, or there would be no
        // wait to stamp again.
        online::run_turns(5, log, twice);
        g_now_ms += 29999;
        // With the clock starting at 1000, the wait began at 1000 and is stamped again at 30999.
        // The next turn runs at 31000, which is 30000 ms after the old start but 1 ms after the
        // new one. The later turns run at 60998 and 60999, 29999 and 30000 ms after the restore,
        // so only the last may fail.
        wm7_after_restore();
        g_now_ms += 1;
        online::run_turns(1, log, twice);
        out.values[0] = log.size();
        g_now_ms += 29998;
        online::run_turns(1, log, twice);
        out.values[1] = log.size();
        g_now_ms += 1;
        online::run_turns(1, log, twice);
        out.values[2] = wm7_census_counters().failed_waits;
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 3u) << "held past the old bound: its wait began at the restore";
    EXPECT_EQ(r.values[1], 3u) << "still held a millisecond before the bound counted from the restore";
    EXPECT_EQ(r.values[2], 1u) << "answered as a failure at the bound counted from the restore";
}

}  // namespace
