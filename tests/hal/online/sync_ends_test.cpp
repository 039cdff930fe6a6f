// State sync and voice between two real UDP ends of one session over
// loopback in one process: each end has its own sync state, its own player
// records and the transport installed in the comms seam while it runs its
// frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "hal/threads/boot2_thread.h"
#include "hal/voice/voice.h"
#include "tests/hal/online/sync_world.h"
#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

UdpTransport* g_on = nullptr;

// The comms table of whichever end is running its frame.
CommsTransport end_table() {
    CommsTransport t{};
    t.name = "loopback (udp 127.0.0.1)";
    t.open = [](unsigned m) { g_on->open(m); };
    t.close = [] { g_on->close(); };
    t.become_parent = [] { g_on->become_parent(); };
    t.become_child = [] { g_on->become_child(); };
    t.state = [] { return g_on->state(); };
    t.own_slot = [] { return g_on->own_slot(); };
    t.player_count = [] { return g_on->player_count(); };
    t.exchange_round = [](const u8* r, u16* o) { return g_on->exchange_round(r, o); };
    t.peer_record = [](int s) { return g_on->peer_record(s); };
    t.poll = [] { g_on->poll(); };
    t.abandon_round = [] { g_on->abandon_round(); };
    t.aux_send = [](const void* b, int n) { return g_on->aux_send(b, n); };
    t.aux_recv = [](void* b, int n) { return g_on->aux_recv(b, n); };
    t.version = kCommsTransportVersion;
    return t;
}

struct TwoEnds {
    const u32 divider_before = game_frame_divider();  // put back at the end, for the tests after
    udp_test::Ends ends;
    CommsTransport table = end_table();
    SyncEnd* sync[2] = {sync_end_create(), sync_end_create()};
    sync_test::World world[2];

    explicit TwoEnds(int salt, SyncConfig cfg = {}) : ends(2, {}, salt) {
        cfg.on = true;
        for (int i = 0; i < 2; ++i) {
            sync_end_use(sync[i]);
            sync_end_configure(cfg, udp_test::test_now);
        }
        sync_end_use(nullptr);
        comms_install_transport(&table);
        game_frame_divider() = 1;
    }
    ~TwoEnds() {
        sync_test::g_world = nullptr;
        sync_end_use(nullptr);
        for (SyncEnd* e : sync) sync_end_destroy(e);
        comms_install_transport(nullptr);
        game_frame_divider() = divider_before;
    }
    bool link() { return ends.configured() && ends.open_and_link(); }
    // Makes end i the running console.
    void on(int i) {
        g_on = &ends[i];
        sync_end_use(sync[i]);
        sync_test::g_world = &world[i];
    }
    // One 16 ms frame of both ends.
    void frame() {
        for (int i = 0; i < 2; ++i) {
            on(i);
            sync_frame();
        }
        ends.tick(16);
    }
    SyncStats stats(int i) {
        on(i);
        SyncStats s;
        sync_get_stats(&s);
        return s;
    }
};

TEST(SyncEnds, BodyMessagesBringTheRemotePuppetWithinTheSnapDistance) {
    TwoEnds two(31);
    ASSERT_TRUE(two.link());
    const int a = two.ends[0].own_slot(), b = two.ends[1].own_slot();
    ASSERT_NE(a, b);
    // Each console holds its own body and a puppet of the other, far apart.
    for (int i = 0; i < 2; ++i) {
        two.world[i].add(a);
        two.world[i].add(b);
    }
    two.world[1].bodies[a].x = -0x400000;
    for (int i = 0; i < 2; ++i) {
        two.on(i);
        sync_session_check();
        EXPECT_TRUE(sync_active());
    }
    // The parent's player runs along x at one unit a frame.
    s32 worst_late = 0;
    for (int f = 0; f < 240; ++f) {
        two.world[0].bodies[a].x += 4096;
        two.world[0].bodies[a].z = 0x20000;
        two.frame();
        const s32 err = std::abs(two.world[1].bodies[a].x - two.world[0].bodies[a].x) +
                        std::abs(two.world[1].bodies[a].z - two.world[0].bodies[a].z);
        if (f >= 120 && err > worst_late) worst_late = err;
    }
    EXPECT_LT(worst_late, 60 * 4096) << "the puppet stays within the snap distance once corrected";
    EXPECT_LT(worst_late, 8 * 4096);
    const SyncStats rx = two.stats(1), tx = two.stats(0);
    EXPECT_GE(tx.sent, 110u);
    EXPECT_GE(rx.recvd, 100u);
    EXPECT_GE(rx.snaps, 1u) << "the first message, 1024 units away, sets the puppet";
    EXPECT_GE(rx.lerps, 50u);
    EXPECT_GT(rx.pongs, 0u);
    EXPECT_EQ(rx.local_writes, 0u);
    EXPECT_EQ(tx.local_writes, 0u);
    EXPECT_EQ(two.world[1].bodies[b].x, 0) << "the receiver's own body is never written";
}

TEST(SyncEnds, VoicePacketsCrossTheWireAndStartPlayingOnTheThirdFrame) {
    TwoEnds two(32);
    ASSERT_TRUE(two.link());
    voice_reset_for_tests(udp_test::test_now);
    const int a = two.ends[0].own_slot();
    s16 frames[2 * kVoiceFrameSamples];
    for (int i = 0; i < 2 * kVoiceFrameSamples; ++i) frames[i] = static_cast<s16>(8000 * std::sin(i * 0.17));
    u8 packet[kVoicePacketBytes];
    // One frame: not playing; the packet of frames two and three: playing.
    two.on(0);
    const int one = voice_build_packet(packet, a, 0, frames, 1);
    ASSERT_EQ(two.ends[0].aux_send(packet, one), one);
    two.ends.tick(2);
    voice_receive_from([](void* b, int n, int* s) { return g_on->voice_recv(b, n, s); });
    EXPECT_EQ(voice_counters().rx, 0u) << "read from the parent's own queue: nothing";
    two.on(1);
    voice_receive_from([](void* b, int n, int* s) { return g_on->voice_recv(b, n, s); });
    ASSERT_EQ(voice_counters().rx, 1u);
    EXPECT_FALSE(voice_peer(a)->playing);
    const int two_frames = voice_build_packet(packet, a, 1, frames, 2);
    ASSERT_EQ(two_frames, kVoicePacketBytes);
    two.on(0);
    ASSERT_EQ(two.ends[0].aux_send(packet, two_frames), two_frames);
    two.ends.tick(2);
    two.on(1);
    voice_receive_from([](void* b, int n, int* s) { return g_on->voice_recv(b, n, s); });
    EXPECT_EQ(voice_counters().rx, 2u);
    EXPECT_TRUE(voice_peer(a)->playing);
    EXPECT_EQ(voice_peer(a)->fill, 3 * kVoiceFrameSamples);
    EXPECT_EQ(voice_peer(a)->last_sequence, 2u);
}

}  // namespace
