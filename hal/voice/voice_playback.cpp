// Voice packets and playback: the packet format, the duplicate and late
// filter, one 240 ms ring per peer with its 60 ms jitter start and 400 ms
// staleness, the distance gain and the sound output's mixing hook.

#include <cmath>
#include <cstring>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/sync_services.h"
#include "hal/online/wire_words.h"
#include "hal/voice/voice.h"
#include "host/settings/settings.h"
#include "platform/clock.h"

namespace {

VoicePeer g_peers[kVoicePeers];
VoiceCounters g_counters;
u32 (*g_clock)() = nullptr;


int own_slot() {
    CommsTransport* t = comms_get_transport();
    return t ? t->own_slot() : -1;
}

}  // namespace

// Milliseconds as u32 wrap after about 49.7 days, so ages must be taken by unsigned subtraction,
// as voice_update_gains does.
u32 voice_now() { return g_clock ? g_clock() : static_cast<u32>(monotonic_ns() / 1000000u); }
void voice_clock_set(u32 (*clock)()) { g_clock = clock; }

VoicePeer* voice_peer(int slot) { return slot >= 0 && slot < kVoicePeers ? &g_peers[slot] : nullptr; }
VoiceCounters& voice_counters() { return g_counters; }

// Clearing seen lets the peer's next packet in whatever its sequence number. Distance becomes -1
// for unknown, because 0 is a real distance.
void voice_peer_reset(VoicePeer* p) {
    if (!p) return;
    std::memset(p, 0, sizeof *p);
    p->distance = -1;
}
void voice_reset_peers() {
    for (VoicePeer& p : g_peers) voice_peer_reset(&p);
}

// Returns the packet length, or 0 when count isn't 1 or 2. The sequence number belongs to the
// first frame, and a second frame implicitly has the next one. Frames must be encoded in order,
// because the encoder's step index runs on between them.
int voice_build_packet(u8* out, int slot, u32 sequence, const s16* frames, int count) {
    if (count < 1 || count > 2) return 0;
    std::memcpy(out, "SYNV", 4);
    out[4] = 1;
    out[5] = static_cast<u8>(slot);
    out[6] = static_cast<u8>(count);
    out[7] = 0;
    wire_put32(out + 8, sequence);
    for (int f = 0; f < count; ++f)
        voice_encode_frame(frames + f * kVoiceFrameSamples, out + kVoiceHeaderBytes + f * kVoiceCodedBytes);
    return kVoiceHeaderBytes + count * kVoiceCodedBytes;
}

// Returns 1 when the frames were queued, 0 for a duplicate or late packet and -1 for a malformed
// one. The minimum length is tested before bytes 4 and 6 are read, and the last test then covers
// the second frame.
int voice_accept_packet(const u8* m, int n, int s) {
    if (!m || s < 0 || s > 15 || n < kVoiceHeaderBytes + kVoiceCodedBytes || m[4] != 1 || (m[6] != 1 && m[6] != 2) ||
        n < kVoiceHeaderBytes + kVoiceCodedBytes * m[6]) {
        ++g_counters.bad;
        return -1;
    }
    VoicePeer& p = g_peers[s];
    const u32 sequence = wire_get32(m + 8);
    const int count = m[6];
    // The signed difference keeps the order right across wraparound: after 0xFFFFFFFF, sequence 1
    // gives +2 and is accepted. A two-frame packet at 5 leaves last_sequence at 6, so a later
    // packet starting at 6 is dropped whole.
    if (p.seen && static_cast<s32>(sequence - p.last_sequence) <= 0) {
        ++g_counters.dup;
        return 0;
    }
    p.seen = true;
    p.last_sequence = sequence + static_cast<u32>(count) - 1;
    p.last_tick = voice_now();
    ++g_counters.rx;
    for (int f = 0; f < count; ++f) {
        s16 pcm[kVoiceFrameSamples];
        voice_decode_frame(m + kVoiceHeaderBytes + f * kVoiceCodedBytes, pcm);
        // A full ring gives up its oldest frame to make room, which limits the delay to the ring's
        // length instead of losing new speech.
        if (p.fill + kVoiceFrameSamples > kVoiceRingSamples) {
            p.read = (p.read + kVoiceFrameSamples) % kVoiceRingSamples;
            p.fill -= kVoiceFrameSamples;
        }
        for (int k = 0; k < kVoiceFrameSamples; ++k) {
            p.ring[p.write] = pcm[k];
            p.write = (p.write + 1) % kVoiceRingSamples;
        }
        p.fill += kVoiceFrameSamples;
        if (!p.playing && p.fill >= kVoiceStartFill) p.playing = true;
    }
    return 1;
}

void voice_receive() { voice_receive_from(loopback_voice_recv); }

// Drains the reader until it returns zero or less. A rejected packet doesn't end the loop; it only
// shows in the counters.
void voice_receive_from(VoiceReader reader) {
    u8 buffer[512];
    for (;;) {
        int slot = -1;
        const int n = reader(buffer, static_cast<int>(sizeof buffer), &slot);
        if (n <= 0) break;
        voice_accept_packet(buffer, n, slot);
    }
}

// Full volume up to near, silence from far on, and a logarithmic fall between. With near 100, far
// 1600, distance 400 and volume 80, t is ln 4 / ln 16 = 0.5 and the gain is 0.4.
float voice_distance_gain(int distance, int volume_percent, int near, int far) {
    const double volume = volume_percent / 100.0;
    if (distance <= near) return static_cast<float>(volume);
    if (distance >= far) return 0.0f;
    const double span = std::log(static_cast<double>(far) / near);
    if (!(span > 0)) return 0.0f;
    double t = std::log(static_cast<double>(far) / distance) / span;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return static_cast<float>(volume * t);
}

// Sets only target gains; voice_mix_hook moves the applied gain towards them, so a change here
// isn't heard as a jump.
void voice_update_gains() {
    const int local = own_slot();
    const int volume = settings_voice_volume();
    const int near = settings_voice_near_radius(), far = settings_voice_far_radius();
    const u32 now = voice_now();
    SyncBody me{};
    const bool have_me = local >= 0 && sync_body_get(local, &me);
    for (int s = 0; s < kVoicePeers; ++s) {
        VoicePeer& p = g_peers[s];
        if (s == local || (!p.playing && p.fill == 0)) {
            p.target_gain = 0;
            p.distance = -1;
            continue;
        }
        if (now - p.last_tick > 400) {
            voice_peer_reset(&p);
            continue;
        }
        SyncBody them{};
        // Without a position for both players there is no distance, so the peer is muted rather
        // than played at full volume.
        if (!have_me || !sync_body_get(s, &them)) {
            p.distance = -1;
            p.target_gain = 0;
            continue;
        }
        // The shift drops 12 fraction bits, so the distance comes out in the whole units that the
        // radii are compared in.
        const double dx = (them.x >> 12) - (me.x >> 12), dy = (them.y >> 12) - (me.y >> 12),
                     dz = (them.z >> 12) - (me.z >> 12);
        p.distance = static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz));
        p.target_gain = voice_distance_gain(p.distance, volume, near, far);
    }
}

// Adds each playing peer to the interleaved stereo already in the buffer, resampling by linear
// interpolation and clamping each sum to 16 bits.
void voice_mix_hook(s16* buffer, int frames) {
    if (!buffer || frames <= 0) return;
    for (VoicePeer& p : g_peers) {
        if (!p.playing) {
            p.applied_gain = p.target_gain;
            continue;
        }
        // A peer silent at both ends of the ramp is skipped without using up its ring; arriving
        // frames then push out the oldest.
        if (p.target_gain <= 0 && p.applied_gain <= 0) continue;
        bool ran_dry = false;
        for (int i = 0; i < frames; ++i) {
            // Interpolation needs two samples. Below that the peer stops, and it must build up the
            // full start fill again before it is heard.
            if (p.fill < 2) {
                p.playing = false;
                p.applied_gain = p.target_gain;
                ran_dry = true;
                break;
            }
            const float frac = static_cast<float>(p.phase & 0xFFFF) / 65536.0f;
            const float a = p.ring[p.read], b = p.ring[(p.read + 1) % kVoiceRingSamples];
            // The gain slides linearly across the buffer to avoid a click: from 0 to 0.5 over 512
            // frames, frame 256 plays at 0.25.
            const float gain = p.applied_gain + (p.target_gain - p.applied_gain) * static_cast<float>(i) / frames;
            const int v = static_cast<int>((a + (b - a) * frac) * gain);
            for (int c = 0; c < 2; ++c) {
                const int mixed = buffer[2 * i + c] + v;
                buffer[2 * i + c] = static_cast<s16>(mixed < -32768 ? -32768 : mixed > 32767 ? 32767 : mixed);
            }
            // The phase has 16 fraction bits, so each output frame advances 32000/65536, about
            // 0.488 of an input sample. The whole part is therefore 0 or 1 per frame.
            p.phase += 32000;
            const int whole = static_cast<int>(p.phase >> 16);
            p.read = (p.read + whole) % kVoiceRingSamples;
            p.fill = p.fill - whole < 0 ? 0 : p.fill - whole;
            p.phase &= 0xFFFF;
        }
        if (!ran_dry) p.applied_gain = p.target_gain;
    }
}
