// State sync's and voice's receive paths: the input is one auxiliary message
// as a peer sends it. Its first byte picks the path (bit 0: a voice packet,
// else a body, ping or pong message; bit 1: through the frame's receive with
// the test delay; bit 2: adventure follow's store) and its second the sender's
// and the local slot. Every console slot has a synthetic player record.
// Nothing may be read or written out of bounds, and the rings and counters
// must stay inside their ranges.
#include <cstdint>
#include <cstring>
#include <vector>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "hal/voice/voice.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/hal/online/sync_world.cpp"

namespace {

u32 g_ms = 1000;
u32 clock_ms() { return g_ms; }

struct Setup {
    sync_test::World world;
    CommsTransport table;
    SyncEnd* plain = nullptr;
    SyncEnd* delayed = nullptr;
    Setup() {
        for (int s = 0; s < kSyncSlots; ++s) {
            SyncBody& b = world.add(s);
            b.x = s * 0x10000;
            b.anim = static_cast<u16>(s);
        }
        sync_test::g_world = &world;
        table = sync_test::recorder_table();
        comms_install_transport(&table);
        SyncConfig c;
        c.on = true;
        c.report = true;
        plain = sync_end_create();
        sync_end_use(plain);
        sync_end_configure(c, clock_ms);
        sync_session_check();
        c.delay_ms = 5;
        c.drop = 10;
        delayed = sync_end_create();
        sync_end_use(delayed);
        sync_end_configure(c, clock_ms);
        sync_session_check();
        voice_reset_for_tests(clock_ms);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static Setup setup;
    const u8 pick = data[0];
    const int sender = data[1] & 15, local = (data[1] >> 4) & 15;
    sync_test::g_rec.slot = local;
    sync_test::g_rec.sent.clear();
    const u8* body = data + 2;
    const int length = static_cast<int>(size - 2 > 1024 ? 1024 : size - 2);
    g_ms += 7;
    if (pick & 1) {
        voice_accept_packet(body, length, sender);
        voice_update_gains();
        s16 out[2 * 512] = {};
        voice_mix_hook(out, 512);
    } else if (pick & 2) {
        sync_end_use(setup.delayed);
        sync_test::g_rec.inbox.assign(1, std::vector<u8>(body, body + length));
        sync_frame();
        g_ms += 10;
        sync_frame();
    } else {
        sync_end_use(setup.plain);
        std::vector<u8> copy(body, body + length);  // exactly the input's length
        sync_receive_message(copy.data(), length);
        adventure_follow_update();
    }
    for (int s = 0; s < kVoicePeers; ++s) {
        const VoicePeer* p = voice_peer(s);
        if (p->fill < 0 || p->fill > kVoiceRingSamples) fuzz_finding("a voice ring filled past its size");
        if (p->read < 0 || p->read >= kVoiceRingSamples || p->write < 0 || p->write >= kVoiceRingSamples)
            fuzz_finding("a voice ring position outside the ring");
    }
    for (int s = 0; s < kSyncSlots; ++s) {
        const SyncBody& b = setup.world.bodies[s];
        if (b.anim >= setup.world.anim_count) fuzz_finding("a puppet given an animation past the table");
        if (b.state_id != kSyncNoState && b.state_id >= static_cast<u32>(setup.world.state_count))
            fuzz_finding("a puppet given a state past the table");
        if (b.character > 3) fuzz_finding("a puppet given a character past 3");
    }
    return 0;
}
