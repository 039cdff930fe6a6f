// The comms transport seam: installation and its refusals, the solo answers,
// the exchange's counters, the download-play refusal, the status lines and
// the sleep-pump seat.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>

#include "hal/online/mp_frame_step.h"
#include "tests/support/online_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using ::testing::HasSubstr;

// Each required entry, by its place in the table.
struct Entry {
    const char* name;
    // Byte position of the entry inside CommsTransport, so that one test body can null a chosen
    // entry without knowing its member name or signature.
    size_t offset;
};
// These are the entries whose absence must lead to a refusal. The name, aux_send and aux_recv are
// left out because a table with all three null is accepted. The list is written by hand, so a new
// required entry is tested here once it has its own row.
const Entry kRequired[] = {
    {"open", offsetof(CommsTransport, open)},
    {"close", offsetof(CommsTransport, close)},
    {"become_parent", offsetof(CommsTransport, become_parent)},
    {"become_child", offsetof(CommsTransport, become_child)},
    {"state", offsetof(CommsTransport, state)},
    {"own_slot", offsetof(CommsTransport, own_slot)},
    {"player_count", offsetof(CommsTransport, player_count)},
    {"exchange_round", offsetof(CommsTransport, exchange_round)},
    {"peer_record", offsetof(CommsTransport, peer_record)},
    {"poll", offsetof(CommsTransport, poll)},
    {"abandon_round", offsetof(CommsTransport, abandon_round)},
};

class RequiredEntry : public testing::TestWithParam<Entry> {};

// Nulls one entry in a copy of a working table, then checks the whole refusal: a false answer, the
// message, no table seated, and a status that still reads as solo.
TEST_P(RequiredEntry, ANullOneIsRefusedAndTheSoloAnswersStay) {
    comms_reset_for_tests();
    // A copy, because fake_table() hands out one shared table and the null must not reach the
    // other tests.
    CommsTransport table = online::fake_table();
    *reinterpret_cast<void**>(reinterpret_cast<char*>(&table) + GetParam().offset) = nullptr;
    // The refusal is printed during the install call, so the capture has to begin before it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(comms_install_transport(&table));
    // An equality and not a substring, so further output from the install call fails the test too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[comms] transport 'fake (tests)' REFUSED: an entry is null. Every entry of CommsTransport is required.\n");
    EXPECT_EQ(comms_get_transport(), nullptr);
    // Solo counts the machine itself as one player, in slot 0, with link 0 and not connected.
    CommsStatus status;
    comms_status_get(&status);
    EXPECT_STREQ(status.transport, "solo (no transport)");
    EXPECT_EQ(status.players, 1);
    EXPECT_EQ(status.link, 0);
    EXPECT_EQ(status.slot, 0);
    EXPECT_EQ(status.connected, 0);
}

// The entry's name becomes the last part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, RequiredEntry, testing::ValuesIn(kRequired),
                         [](const testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

// A refused install must leave the working table in place, while installing null is accepted and
// takes the table out.
TEST(CommsSeam, ARefusalKeepsTheTableInstalledBefore) {
    comms_reset_for_tests();
    ASSERT_TRUE(comms_install_transport(&online::fake_table()));
    // Both the name and poll are null here, but it is poll that causes the refusal. The missing
    // name only changes the label in the message to '(unnamed)'.
    CommsTransport unnamed = online::fake_table();
    unnamed.name = nullptr;
    unnamed.poll = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(comms_install_transport(&unnamed));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[comms] transport '(unnamed)' REFUSED: an entry is null. Every entry of CommsTransport is required.\n");
    // Compares addresses: the seam keeps the caller's pointer and not a copy, so a table must live
    // as long as it is installed.
    EXPECT_EQ(comms_get_transport(), &online::fake_table());
    EXPECT_TRUE(comms_install_transport(nullptr));
    EXPECT_EQ(comms_get_transport(), nullptr);
}

TEST(CommsSeam, TheAuxiliaryChannelIsNotRequiredAndANullNameReadsUnnamed) {
    comms_reset_for_tests();
    CommsTransport table = online::fake_table();
    table.name = nullptr;
    table.aux_send = nullptr;
    table.aux_recv = nullptr;
    // The fake link is shared by the tests of this process, so it starts again from its defaults
    // before the link is raised.
    online::link() = online::FakeLink{};
    // The arguments are the link state, the own slot and the player count. Three different values
    // show that the status does not mix them up.
    online::link_up(4, 5, 6);
    ASSERT_TRUE(comms_install_transport(&table));
    CommsStatus status;
    comms_status_get(&status);
    EXPECT_STREQ(status.transport, "(unnamed transport)");
    EXPECT_EQ(status.link, 4);
    EXPECT_EQ(status.slot, 5);
    EXPECT_EQ(status.players, 6);
    EXPECT_EQ(status.connected, 1);
    // The table is a local variable and the seam holds its address, so it has to be taken out
    // before the test returns.
    comms_install_transport(nullptr);
}

TEST(CommsSeam, SoloExchangesClearTheWordAnswerZeroAndStillCount) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        comms_reset_for_tests();  // no count of an earlier test
        comms_install_transport(nullptr);
        // A value other than zero, so that the zero read back proves the exchange wrote the word.
        u16 word = 0xBEEF;
        u8 record[32] = {};
        out.values[0] = static_cast<u64>(comms_exchange(record, &word));
        out.values[1] = word;
        // The word is optional. This second call still counts, which gives 2 exchanges and 0
        // complete rounds.
        out.values[2] = static_cast<u64>(comms_exchange(record, nullptr));
        comms_counters_get(&out.values[3], &out.values[4]);
        // With a table installed the aid follows the slot. Here a 7 is planted to show that
        // publishing without one does not overwrite it.
        wl_aid_global() = 7;
        comms_publish_slot();
        out.values[5] = wl_aid_global();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 2u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 7u) << "with no table the aid is left alone";
}

TEST(CommsSeam, RoundsCountOnlyCompleteExchangesAndTheCountersRestore) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        comms_reset_for_tests();  // no count of an earlier test
        online::install_fake(2);
        online::link_up(4, 1, 2);
        u8 record[32] = {0x11, 0x22};
        u16 word = 9;
        int complete = 0;
        for (int i = 0; i < 5; ++i) {
            // Rounds are made complete before exchanges 0, 2 and 4, so 3 of the 5 calls answer 1.
            // The counters must then read 5 exchanges and 3 rounds.
            if (i % 2 == 0) online::complete_round(2);
            complete += comms_exchange(record, &word);
        }
        out.values[0] = static_cast<u64>(complete);
        comms_counters_get(&out.values[1], &out.values[2]);
        // The aid reads 1, the slot given to link_up, though this test does not call
        // comms_publish_slot itself.
        out.values[3] = wl_aid_global();
        // The second byte of the record, 0x22, shows that the caller's bytes reached the
        // transport.
        out.values[4] = online::link().handed[1];
        // Exchanges come first and rounds second, in the setter as in the getter.
        comms_counters_set(40, 30);
        comms_counters_get(&out.values[5], &out.values[6]);
        comms_count_rx_event();
        comms_count_rx_event();
        out.values[7] = comms_rx_events();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 3u);
    EXPECT_EQ(r.values[1], 5u);
    EXPECT_EQ(r.values[2], 3u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 0x22u);
    EXPECT_EQ(r.values[5], 40u);
    EXPECT_EQ(r.values[6], 30u);
    EXPECT_EQ(r.values[7], 2u);
}

TEST(CommsSeam, DownloadPlayIsRefusedOnceAndTheRoleIsAlwaysCleared) {
    // The message is printed once, so the test counts on this reset to make it available again if
    // an earlier test used it up.
    comms_reset_for_tests();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        // Set again in each pass because the call clears it. The second and third passes show that
        // the role is cleared even when nothing is printed.
        session_role_byte() = 3;
        comms_refuse_download_play();
        EXPECT_EQ(session_role_byte(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[comms] role 3 (QV single-card play) refused: there is no cartridge to distribute. Falling back to "
              "solo.\n");
}

TEST(CommsSeam, StatusLinesNameTheTransportAndEverySlot) {
    comms_reset_for_tests();
    mp_frame_step_reset_for_tests();  // no slot record of an earlier test
    online::install_fake(3);
    online::link_up(3, 0, 3);
    session_role_byte() = 1;
    comms_counters_set(12, 10);
    testing::internal::CaptureStderr();
    // A null label is printed as "-", which gives the "[comms:-]" prefix.
    comms_status_print(nullptr);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_THAT(text, HasSubstr("[comms:-] transport=fake (tests) link=3 connected=yes slot=0 players=3 role=1 "
                                "boot=0x0000 exchanges=12 rounds=10\n"));
    EXPECT_THAT(text, HasSubstr("[comms:-]   local  frame=0 stylus={0,0,0} flag=0000 key=0000 head=0000\n"));
    EXPECT_THAT(text, HasSubstr("[comms:-]   slot15 frame=0 stylus={0,0,0} flag=0000 key=0000 head=0000 | "
                                "touch{now=0 chg=0 x=0 y=0} pad{held=0000 pressed=0000}\n"));
    // One header line, one line for the local record and 16 slot lines, 0 to 15, make 18.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    // This test runs in the test process itself, so the role and the transport are put back for
    // the tests that follow.
    session_role_byte() = 0;
    comms_install_transport(nullptr);
}

TEST(CommsSeam, TheWorkLayoutHoldsAndTheSleepSeatKeepsOneHook) {
    EXPECT_TRUE(comms_work_layout_ok());
    comms_reset_for_tests();
    EXPECT_EQ(comms_sleep_pump_get(), nullptr);
    // A lambda without captures converts to a plain function pointer, which is what the seat
    // stores and what the comparison below needs.
    CommsSleepPump hook = [](u32 turn) { return turn > 3 ? 1 : 0; };
    comms_sleep_pump_set(hook);
    EXPECT_EQ(comms_sleep_pump_get(), hook);
    EXPECT_EQ(comms_sleep_turn_bound(), 600u);
    comms_sleep_pump_set(nullptr);
}

TEST(CommsSeam, TheVblankPumpCountsDispatchesThatRaiseThePendingFlag) {
    comms_reset_for_tests();
    // Static because the hooks are plain function pointers and cannot capture locals. They are set
    // to zero below so that a repeated run starts afresh.
    static int pending = 0;
    static int calls = 0;
    pending = 0;
    calls = 0;
    // The second hook sets the flag to 1 on odd calls and 0 on even ones, and the third reads it.
    // Four dispatches give 1, 0, 1, 0, so the flag rises from 0 to 1 twice, on calls 1 and 3.
    vblank_pump_hooks_set(nullptr, [] { pending = (++calls % 2) ? 1 : 0; }, [] { return pending; });
    for (int i = 0; i < 4; ++i) vblank_pump_dispatch();
    u64 dispatches = 0, raised = 0;
    vblank_pump_counters_get(&dispatches, &raised);
    EXPECT_EQ(dispatches, 4u);
    EXPECT_EQ(raised, 2u);
    testing::internal::CaptureStderr();
    vblank_pump_report();
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("[det4] pump_vblank: 4 dispatch(es), 2 of them saw the manager's pending flag (m0) go 0->1 "
                          "during the call"));
    // Takes the hooks out again, so that later dispatches in this process do not run these
    // lambdas.
    vblank_pump_hooks_set(nullptr, nullptr, nullptr);
}

}  // namespace
