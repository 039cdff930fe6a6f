// The game's wireless library, session driver and data sharing: the library's
// own refusals, the data sets' sizes and lookups, the driver's quiet paths,
// and what the firmware replacement hands back for the commands it answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/memory/console_words.h"
#include "hal/memory/host_arena.h"
#include "tests/support/online_fixture.h"

namespace {

using online::Reply;

// Runs the body with the game's wireless side up over the fake transport.
template <class F> ChildRun with_wireless(Record& r, F&& body) {
    // Slot 63 is the marker that the body was reached. If the wireless side does not come up, the
    // lambda returns early, the slot is not set to 1 and EXPECT_WIRELESS_RAN fails instead of
    // comparing results that were never written. A body must therefore leave slot 63 alone.
    return run_boot_child({}, r, [&](Record& out) {
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        out.values[63] = 1;
        body(out);
    });
}
// The checks run from the general to the particular: the child ran, it exited with 0, the body was
// reached. The ASSERT forms return from the enclosing test, so the result checks after the macro
// are skipped when there is nothing to compare. That return also limits the macro to functions
// returning void.
#define EXPECT_WIRELESS_RAN(run, r)                  \
    do {                                             \
        EXPECT_CHILD_RAN(run, r);                    \
        ASSERT_EQ((run).exit_code, 0) << (run).err;  \
        ASSERT_EQ((r).values[63], 1u) << (run).err;  \
    } while (0)

// This test starts the child directly instead of through with_wireless, because it makes the
// WM_Init calls itself and has to see the first success. The four refused calls must leave the
// library uninitialised, or the fifth could not return kWmOk.
TEST(WmInit, RefusesASecondCallAMisalignedAreaAndAnUnclaimedChannel) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        PXI_Init();
        u8* work = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessWork));
        // The area starts 4 bytes past the proper place, while the channel argument is the same 1
        // that is accepted later, so only the alignment can cause the refusal.
        out.values[0] = WM_Init(work + 4, 1);
        out.values[1] = WM_Init(work, 4);
        out.values[2] = WM_Init(nullptr, 1);
        const u32 claimed = console_word(kArm7ClaimedTags);
        // Clears just the library's own bit in the claimed tags, with tag 10 the mask 1 << 10 =
        // 0x400, and keeps the others. The saved word has to go back before the next call, which
        // is expected to succeed.
        console_word_set(kArm7ClaimedTags, claimed & ~(1u << kWmTag));
        out.values[3] = WM_Init(work, 1);
        console_word_set(kArm7ClaimedTags, claimed);
        out.values[4] = WM_Init(work, 1);
        // Repeats the accepted call unchanged, so the refusal comes from the library already being
        // initialised and not from an argument.
        out.values[5] = WM_Init(work, 1);
        out.values[6] = PXI_IsRemoteReady(kWmTag, 0);
        out.values[7] = wm_status() == &wm_work()->status_block;
    });
    // The plain check is used because this child never sets slot 63, which EXPECT_WIRELESS_RAN
    // asks for.
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[1], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[2], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[3], u64{kWmNoArm7});
    EXPECT_EQ(r.values[4], u64{kWmOk});
    EXPECT_EQ(r.values[5], u64{kWmIllegalState});
    EXPECT_EQ(r.values[6], 1u) << "the reply handler holds tag 10";
    EXPECT_EQ(r.values[7], 1u);
}

TEST(WmApi, CallsOutsideTheirStatesAreRefusedBeforeAnythingIsSent) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        // The counter is compared with this starting value, so commands sent while the wireless
        // side came up do not count.
        const u64 before = wm7_census_counters().commands;
        out.values[0] = func_02062338(nullptr);  // disable needs 1
        out.values[1] = func_020622a8(nullptr);  // power off needs 2
        out.values[2] = func_02062200(nullptr);  // reset needs 2 or above
        out.values[3] = func_02061fdc(nullptr);  // start parent needs 2
        // The first argument says how many allowed states follow. The library is in state 0 here,
        // so the list 5, 0 passes on its second entry, and the list holding only 7 is refused.
        out.values[4] = wm_check_state(2, 5, 0);
        out.values[5] = wm_check_state(1, 7);
        // Read before the enable call below, which is the one call here that does send a command
        // and raises the difference from 0 to 1.
        out.values[6] = wm7_census_counters().commands - before;
        out.values[7] = func_02062380(nullptr);  // enable from 0
        out.values[8] = wm7_census_counters().commands - before;
    });
    EXPECT_WIRELESS_RAN(run, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.values[i], u64{kWmIllegalState}) << i;
    EXPECT_EQ(r.values[4], u64{kWmOk});
    EXPECT_EQ(r.values[5], u64{kWmIllegalState});
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], u64{kWmOperating});
    EXPECT_EQ(r.values[8], 1u);
}

struct DisconnectCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    u16 state;
    // A bit mask with one bit per aid: 0x0006 means that aids 1 and 2 are ready.
    u16 ready;
    u16 aid;
    u16 result;
};
class Disconnect : public testing::TestWithParam<DisconnectCase> {};
// Puts the role and the ready mask straight into the status block, so no connection has to be made
// first. Only the immediate return value is checked, with kWmOperating standing for a request that
// was accepted.
TEST_P(Disconnect, ChecksTheAidForTheRole) {
    const DisconnectCase c = GetParam();
    Record r;
    ChildRun run = with_wireless(r, [&](Record& out) {
        wm_status()->state = c.state;
        wm_status()->mp_ready = c.ready;
        out.values[0] = func_02061d30(nullptr, c.aid);
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{c.result});
}
// A parent may name aids 1 to 15, and the aid's bit must be set in the ready mask: 0x0006 & (1 <<
// 3) is 0, hence kWmNoChild, while 0x0006 & (1 << 2) is 4 and the call goes through. Aid 0 is the
// parent itself and 16 lies past the mask. A child may name only aid 0, its parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, Disconnect,
    testing::Values(DisconnectCase{"parent_aid_0", kWmStateParent, 0x0006, 0, kWmInvalidParam},
                    DisconnectCase{"parent_aid_16", kWmStateMpParent, 0x0006, 16, kWmInvalidParam},
                    DisconnectCase{"parent_aid_not_ready", kWmStateParent, 0x0006, 3, kWmNoChild},
                    DisconnectCase{"parent_aid_ready", kWmStateMpParent, 0x0006, 2, kWmOperating},
                    DisconnectCase{"child_aid_1", kWmStateChild, 0, 1, kWmInvalidParam},
                    DisconnectCase{"child_aid_0", kWmStateMpChild, 0, 0, kWmOperating},
                    DisconnectCase{"idle", kWmStateIdle, 0, 0, kWmIllegalState}),
    [](const testing::TestParamInfo<DisconnectCase>& info) { return std::string(info.param.name); });

TEST(WmApi, StartMpNeedsTheReceiveSizeTheChildsPeerSendSizeAsks) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        WmStatus* status = wm_status();
        status->state = kWmStateChild;
        status->mp_send_size = 0x20;
        // The peer's send size of 0x200, not the child's own 0x20, leads to the required receive
        // size of 1152 bytes.
        status->mp_peer_send_size = 0x200;
        WlSessionData& s = wl_session();
        // All four calls pass the same timing words, so their results differ only through the
        // sizes and the state.
        const u32 timing[6] = {1, 0, 0, 0, 0, 1};
        out.values[0] = wm_mp_recv_size();
        // 1088 is 34 x 32, so it is refused for being below 1152 and not for its alignment.
        out.values[1] = func_020625fc(nullptr, s.mp_receive, 1088, s.mp_send, 32, timing);
        out.values[2] = func_020625fc(nullptr, s.mp_receive, 1152, s.mp_send, 48, timing);
        // The first call with both sizes right moves the state to kWmStateMpChild before any turn
        // of the second processor is run here. That is why the identical call two lines down is
        // refused with kWmIllegalState.
        out.values[3] = func_020625fc(nullptr, s.mp_receive, 1152, s.mp_send, 32, timing);
        out.values[4] = status->state;
        out.values[5] = func_020625fc(nullptr, s.mp_receive, 1152, s.mp_send, 32, timing);
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1152u);
    EXPECT_EQ(r.values[1], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[2], u64{kWmInvalidParam}) << "a send size not a multiple of 32";
    EXPECT_EQ(r.values[3], u64{kWmOperating});
    EXPECT_EQ(r.values[4], u64{kWmStateMpChild});
    EXPECT_EQ(r.values[5], u64{kWmIllegalState});
}

TEST(WmApi, SetMpDataFitsTheOwnSendSizeWithItsHeader) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        WmStatus* status = wm_status();
        status->state = kWmStateMpParent;
        status->mp_send_size = 0x200;
        const u8* data = wl_session().mp_send;
        // The length of 508 is valid, as the third call shows, so the empty ready mask alone gives
        // kWmNoChild.
        out.values[0] = wm_set_mp_data(nullptr, data, 508, 0x0006, 12, 1);  // no child ready
        status->mp_ready = 0x0006;
        // A parent's limit is 4 bytes below its send size: 0x200 is 512, so 508 is accepted and
        // 509 refused.
        out.values[1] = wm_set_mp_data(nullptr, data, 509, 0x0006, 12, 1);
        out.values[2] = wm_set_mp_data(nullptr, data, 508, 0x0006, 12, 1);
        out.values[3] = wm_set_mp_data(nullptr, data, 0, 0x0006, 12, 1);
        out.values[4] = wm_set_mp_data(nullptr, nullptr, 8, 0x0006, 12, 1);
        status->state = kWmStateMpChild;
        // A child gives up only 2 bytes of the same 512, so 510 is accepted and 511 refused. Its
        // destination mask is 0, which does not run into the parent's ready check.
        out.values[5] = wm_set_mp_data(nullptr, data, 510, 0, 12, 1);
        out.values[6] = wm_set_mp_data(nullptr, data, 511, 0, 12, 1);
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWmNoChild});
    EXPECT_EQ(r.values[1], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[2], u64{kWmOperating});
    EXPECT_EQ(r.values[3], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[4], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[5], u64{kWmOperating});
    EXPECT_EQ(r.values[6], u64{kWmInvalidParam});
}

TEST(WmApi, SetParentParametersRefusesSizesAboveTheFrame) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        wm_status()->state = kWmStateIdle;
        WmParentParam* p = wl_session().parent_param;
        *p = WmParentParam{};
        out.values[0] = func_020620b0(nullptr, nullptr);
        // Every other field is still zero, so the user length alone causes this refusal. It has to
        // go back to 0 below, or the size checks would be hidden behind it.
        p->user_length = 4;
        out.values[1] = func_020620b0(nullptr, p);
        p->user_length = 0;
        // With sizes_given set, the limit for the parent's send size is 470: 471 is refused and
        // 470 accepted.
        p->parent_send = 471;
        p->sizes_given = 1;
        out.values[2] = func_020620b0(nullptr, p);
        p->parent_send = 470;
        out.values[3] = func_020620b0(nullptr, p);
        // Without sizes_given the send size is not held to that limit, so even 512 passes.
        p->sizes_given = 0;
        p->parent_send = 512;
        out.values[4] = func_020620b0(nullptr, p);
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[1], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[2], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[3], u64{kWmOperating});
    EXPECT_EQ(r.values[4], u64{kWmOperating});
}

// A start-connect reply of a connection reaches the start-connect callback and
// every port layer, as a port record of state 7.
int g_connect_calls = 0;
// These arrays are indexed by port and start at zero, so a zero state also means that no record
// came for that port.
u16 g_port_states[16];
u16 g_port_aids[16];
u32 g_port_arguments[16];
void connect_seen(void*) { ++g_connect_calls; }
// Keeps the last record of each port. The port is used as an index without a check, so this
// callback belongs only on ports 0 to 15.
void port_seen(WmPortRecord* record) {
    g_port_states[record->port] = record->state;
    g_port_aids[record->port] = record->aid;
    g_port_arguments[record->port] = record->argument;
}

TEST(WmReply, AConnectionReachesTheCallbackAndEveryPortLayer) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        wm_status()->state = kWmStateIdle;
        // Each port layer gets its own word, so the argument seen on port 12 can be told from the
        // one given for port 1. Static storage keeps both addresses valid after the lambda
        // returns.
        static u32 argument_words[2];
        wm_set_port_callback(1, &port_seen, &argument_words[0]);
        wm_set_port_callback(12, &port_seen, &argument_words[1]);
        func_02061e38(&connect_seen, wl_session().connect_target, nullptr);
        arm7_turn();  // held: the transport is still joining
        // The second argument is the child's own slot, 5, and it comes back as the aid in both the
        // reply and the status block. The request is already waiting at this point, so the next
        // turn can answer it.
        online::link_up(4, 5, 6);
        arm7_turn();
        // Counts over both turns, so 1 also shows that the held request did not call back early.
        out.values[0] = g_connect_calls;
        out.values[1] = g_port_states[1];
        out.values[2] = g_port_states[12];
        out.values[3] = g_port_states[2];
        out.values[4] = g_port_arguments[12] == p32_narrow(&argument_words[1]);
        // The body begins at byte 4 of the reply, so body[6] is byte 4 + 6 = 10.
        out.values[5] = wm_work()->reply_buffer.body[6];  // the aid at +10
        out.values[6] = wm_status()->aid;
        out.values[7] = wm_status()->state;
        // A zero here would also be the array's starting value. It means something only because
        // slot 2 shows that port 12 did receive a record.
        out.values[8] = g_port_aids[12];
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], u64{kWmCodeConnected});
    EXPECT_EQ(r.values[2], u64{kWmCodeConnected});
    EXPECT_EQ(r.values[3], 0u) << "no layer on port 2";
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 5u) << "the child's own slot as its aid";
    EXPECT_EQ(r.values[6], 5u);
    EXPECT_EQ(r.values[7], u64{kWmStateChild});
    EXPECT_EQ(r.values[8], 0u) << "the port layers learn of the parent, aid 0";
}

TEST(WmFirmware, ASendOnAPortOutOfRangeOnlyCountsAndStillCompletes) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        const u8* data = wl_session().mp_send;
        const u32 callback_word = p32_narrow(reinterpret_cast<const void*>(&connect_seen));
        // The command is sent directly, with 7 as the number of words that follow. The fourth word
        // is the port, and 16 is the first value past the valid range 0 to 15.
        WM_SendCommand(kWmApiSetMpData, 7, p32_narrow(data), 40u, 6u, 16u, 1u, callback_word, 0u);
        arm7_turn();
        const Wm7Census& c = wm7_census_counters();
        out.values[0] = c.ports_out_of_range;
        out.values[1] = c.ports_used;
        u64 port_commands = 0;
        // Sums the counters of the ports, so a send wrongly folded onto a valid port, such as 16
        // onto 0, would show up.
        for (u64 n : c.port_commands) port_commands += n;
        out.values[2] = port_commands;
        // The reply is read at fixed byte offsets: the port at 10, the callback at 20 and the
        // length at 28. Copying with memcpy avoids any demand on alignment or type.
        const u8* reply = reinterpret_cast<const u8*>(&wm_work()->reply_buffer);
        u16 apiid, port;
        u32 callback, word;
        std::memcpy(&apiid, reply, 2);
        std::memcpy(&port, reply + 10, 2);
        std::memcpy(&callback, reply + 20, 4);
        std::memcpy(&word, reply + 28, 4);
        out.values[3] = apiid;
        out.values[4] = port;
        out.values[5] = callback == callback_word;
        out.values[6] = word;
        out.values[7] = g_connect_calls;
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], u64{kWmApiPortSend});
    EXPECT_EQ(r.values[4], 16u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 40u);
    EXPECT_EQ(r.values[7], 1u) << "the completion reaches the command's callback";
}

// The wireless file system's send buffer comes from the game's heap, which
// lies in the host arena and not in console main memory: the send is counted
// with its first halfword and completes like any other.
TEST(WmFirmware, ASendFromTheGameHeapIsCountedAndCompletes) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        const u32 data = host_arena_base() + 0x40;
        u16 first = 0;
        // The 32-bit data word is used directly as a host address. The halfword is read before the
        // send, so the census value is compared with what the buffer held at that time.
        std::memcpy(&first, reinterpret_cast<const void*>(std::uintptr_t{data}), 2);
        // Length 48, destination mask 2 for aid 1, and port 1. The callback word is 0, so the test
        // looks for completion in the reply buffer.
        WM_SendCommand(kWmApiSetMpData, 7, data, 48u, 2u, 1u, 1u, 0u, 0u);
        arm7_turn();
        const Wm7Census& c = wm7_census_counters();
        out.values[0] = c.port_commands[1];
        out.values[1] = c.port_bytes[1];
        out.values[2] = c.port_first_halfword[1] == first;
        u16 apiid = 0;
        std::memcpy(&apiid, &wm_work()->reply_buffer, 2);
        out.values[3] = apiid;
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 48u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], u64{kWmApiPortSend});
}

// ---- Data sharing ----

TEST(Sharing, AParentsGroupOfFourHasADataSetOf132Bytes) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        WmStatus* status = wm_status();
        status->state = kWmStateMpParent;
        status->mp_active = 1;
        status->aid = 0;
        // Bits 1 to 3 are the three children. The group 0x000F used below adds bit 0 for the
        // parent itself, which makes four members.
        status->children = 0x000E;
        status->mp_ready = 0x000E;
        status->mp_send_size = 0x200;
        WmMpUnit* unit = wl_session().mp_unit;
        // A set holds 4 bytes of masks and one 32-byte place for each member: 4 + 4 x 32 = 132.
        // The accepted call also sends set 0 at once, to 0x000E, which is the group without the
        // parent's own bit.
        out.values[0] = func_020631dc(unit, 12, 0x000F, 32, false);
        out.values[1] = unit->aids;
        out.values[2] = unit->set_length;
        out.values[3] = unit->current;
        out.values[4] = set_pending(unit->sets[2]);
        out.values[5] = wm_work()->port_callbacks[12].raw != 0;
        out.values[6] = wm7_census_counters().port_last_length[12];
        out.values[7] = wm7_census_counters().port_last_destination[12];
        // The places would take 64 x 4 = 256 bytes, which is over the limit. The unit's group
        // reads 0 afterwards, although the call before was accepted with 0x000F, so a refused
        // start must not be taken to leave the unit as it was.
        out.values[8] = func_020631dc(unit, 12, 0x000F, 64, false);
        out.values[9] = unit->group;
        out.values[10] = func_020631dc(unit, 16, 0x000F, 32, false);
        out.values[11] = func_020631dc(unit, 12, 0, 32, false);
        // Repeats the arguments of the accepted first call, so clearing mp_active is what turns
        // the result into kWmIllegalState.
        status->mp_active = 0;
        out.values[12] = func_020631dc(unit, 12, 0x000F, 32, false);
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWmOk});
    EXPECT_EQ(r.values[1], 4u);
    EXPECT_EQ(r.values[2], 132u);
    EXPECT_EQ(r.values[3], 1u) << "set 0 went out; set 1 fills";
    EXPECT_EQ(r.values[4], 0x000Fu);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 132u);
    EXPECT_EQ(r.values[7], 0x000Eu);
    EXPECT_EQ(r.values[8], u64{kWmInvalidParam}) << "64 x 4 is not below 253";
    EXPECT_EQ(r.values[9], 0u);
    EXPECT_EQ(r.values[10], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[11], u64{kWmInvalidParam});
    EXPECT_EQ(r.values[12], u64{kWmIllegalState});
}

TEST(Sharing, ALookupNeedsTheAidsBitInTheSetsSecondHalfword) {
    alignas(4) static u8 set[256];
    static WmMpUnit unit;
    std::memset(set, 0, sizeof set);
    unit = WmMpUnit{};
    unit.stride = 32;
    // Aids 0, 1 and 3 have places in the set, but only 0 and 1 are marked as done. Aid 3 must give
    // null even though its bytes are already there.
    set_pending(set) = 0x000B;
    set_done(set) = 0x0003;
    set[4 + 64] = 0x77;  // aid 3's data is there
    EXPECT_EQ(func_02062778(&unit, set, 0), set + 4);
    EXPECT_EQ(func_02062778(&unit, set, 1), set + 36);
    EXPECT_EQ(func_02062778(&unit, set, 3), nullptr);
    EXPECT_EQ(func_02062778(nullptr, set, 0), nullptr);
    EXPECT_EQ(func_02062778(&unit, nullptr, 0), nullptr);
    // This lookup takes the mask and stride directly and does not ask whether the data is done.
    // Places are packed: aid 3 has two lower aids in 0x000B, so its place is at 4 + 2 x 32 = 68,
    // with no gap left for aid 2.
    EXPECT_EQ(func_02062734(set, 0x000B, 32, 3), set + 68);
}

TEST(Sharing, AStoreFillsTheAidsPlaceOnlyWhileItIsPending) {
    static WmMpUnit unit;
    unit = WmMpUnit{};
    unit.stride = 32;
    // The place follows from the group and not from the pending mask: below aid 2 the group has
    // aids 0 and 1, giving 4 + 2 x 32 = 68. Counting in the pending mask 0x0006 would give 36.
    unit.group = 0x0007;
    set_pending(unit.sets[0]) = 0x0006;
    u8 block[32];
    std::memset(block, 0xC3, sizeof block);
    // Storing moves the aid's bit from one mask to the other: pending goes from 0x0006 to 0x0002
    // and done from 0 to 0x0004.
    func_02062990(&unit, 2, block);
    EXPECT_EQ(set_pending(unit.sets[0]), 0x0002);
    EXPECT_EQ(set_done(unit.sets[0]), 0x0004);
    EXPECT_EQ(unit.sets[0][4 + 64], 0xC3);
    func_02062990(&unit, 2, nullptr);  // no longer pending: nothing
    EXPECT_EQ(unit.sets[0][4 + 64], 0xC3);
    func_02062990(&unit, 3, block);  // outside the group
    EXPECT_EQ(set_done(unit.sets[0]), 0x0004);
    // A null block for an aid that is still pending counts as delivered too. Its bit joins the
    // done mask, 0x0004 | 0x0002 = 0x0006, and its place reads as zero.
    func_02062990(&unit, 1, nullptr);
    EXPECT_EQ(unit.sets[0][4 + 32], 0);
    EXPECT_EQ(set_done(unit.sets[0]), 0x0006);
}

// ---- The driver's quiet paths ----

// Hands the game a reply as the second processor does: a whole 256-byte record.
template <class T> void inject(const T& reply) {
    // Clearing the whole record first makes the bytes after a shorter reply read as zero and
    // removes what an earlier call left. The reply must be plain data of at most 256 bytes. The
    // callback runs before inject returns, so its effects can be read at once.
    alignas(4) static u8 record[256];
    std::memset(record, 0, sizeof record);
    std::memcpy(record, &reply, sizeof reply);
    wm_reply_callback(kWmTag, p32_narrow(record), false);
}

TEST(Driver, ADisconnectedChildStillStartingStaysQuiet) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        wl_go_child();
        std::vector<Reply> log;
        int twice = 0;
        online::run_turns(4, log, twice);  // start connect waits for the link
        WmStartConnectReply reply{};
        reply.apiid = kWmApiStartConnect;
        reply.state = kWmCodeDisconnected;
        // Taken right before the reply is injected, so resets from the start-up turns are left out
        // of the difference.
        const u64 resets = wm7_census_counters().per_api_commands[kWmApiReset];
        inject(reply);
        // Target and status are separate: the disconnect switches the target off, while the status
        // stays at kWlStarting and no reset is sent.
        out.values[0] = wl_session_target();
        out.values[1] = wl_session_status();
        out.values[2] = wm7_census_counters().per_api_commands[kWmApiReset] - resets;
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWlTargetOff});
    EXPECT_EQ(r.values[1], u64{kWlStarting});
    EXPECT_EQ(r.values[2], 0u);
}

TEST(Driver, AStartMpErrorOf13ChangesNothing) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        wl_go_child();
        std::vector<Reply> log;
        int twice = 0;
        online::run_turns(3, log, twice);
        // The link comes up only after the child has had its first turns, and the eight turns that
        // follow carry it to kWlChildRunning. The test needs that state, so that an unwanted
        // change would be visible.
        online::link_up(4, 1, 2);
        online::run_turns(8, log, twice);
        out.values[0] = wl_session_status();
        WmStartMpReply reply{};
        reply.apiid = kWmApiStartMp;
        reply.error = 13;
        const u64 commands = wm7_census_counters().commands;
        inject(reply);
        out.values[1] = wl_session_status();
        out.values[2] = wl_session_target();
        out.values[3] = wm7_census_counters().commands - commands;
        // The same reply is sent again with only the error changed. It has to come second, because
        // error 1 ends the session that the check of error 13 relies on.
        reply.error = 1;
        inject(reply);
        out.values[4] = wl_session_target();
        // A total for the whole run and not a difference, so it also shows that reaching the
        // running state took no reset beyond this one.
        out.values[5] = wm7_census_counters().per_api_commands[kWmApiReset];
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWlChildRunning});
    EXPECT_EQ(r.values[1], u64{kWlChildRunning});
    EXPECT_EQ(r.values[2], u64{kWlTargetChild});
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], u64{kWlTargetOff}) << "another error ends the session";
    EXPECT_EQ(r.values[5], 1u);
}

TEST(Driver, EveryRefreshStampsTheParentParametersAnew) {
    Record r;
    ChildRun run = with_wireless(r, [](Record& out) {
        wl_go_parent();
        std::vector<Reply> log;
        int twice = 0;
        online::run_turns(3, log, twice);
        out.values[0] = wl_session().parent_param->stamp;
        out.values[1] = wm7_census_counters().max_children;
        online::link_up(3, 0, 2);
        online::run_turns(4, log, twice);
        wl_go_parent();  // already running as parent: nothing
        // Read before wl_go_child, which tears the parent session down.
        out.values[2] = wl_session_status();
        wl_go_child();  // running as the other role: torn down and rebuilt
        // One turn is enough here, because the target and the stamp are read while the rebuild is
        // under way and not after the child is connected.
        online::run_turns(1, log, twice);
        out.values[3] = wl_session().parent_param->stamp;
        out.values[4] = wl_session_target();
    });
    EXPECT_WIRELESS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 3u);
    EXPECT_EQ(r.values[2], u64{kWlParentRunning});
    EXPECT_EQ(r.values[3], 1u) << "a child's rebuild does not refresh them";
    EXPECT_EQ(r.values[4], u64{kWlTargetChild});
}

}  // namespace
