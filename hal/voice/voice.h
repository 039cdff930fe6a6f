// hal/voice: proximity voice chat. The microphone (or a test tone) is read in
// 20 ms frames at 16 kHz, coded as IMA ADPCM and sent two frames a packet over
// the transport's auxiliary channel while a session is live; the other
// players' packets fill one playback ring per slot, mixed into the sound
// output's buffers louder the closer their characters stand. Calls hal/online
// (the comms seam, the voice queue, the players' records), the sound output's
// sample hook (hal/sdat/playback), platform's audio capture and host/settings.
//
// Start: `voice_frame` once a frame (from the frame loop, after state sync and
// adventure follow) reads the switches on its first call. Stop: switching
// VoiceEnabled off closes the device and resets every peer. Registers: none.
// State: host memory of the process; voice follows the wire, not the game,
// so a savestate does not carry it. Main thread only: the sound output mixes
// inside the frame loop.
#pragma once

#include "hosting/types.h"

inline constexpr int kVoiceRate = 16000;
inline constexpr int kVoiceFrameSamples = 320;
inline constexpr int kVoiceCodedBytes = 164;
inline constexpr int kVoiceHeaderBytes = 12;
inline constexpr int kVoicePacketBytes = kVoiceHeaderBytes + 2 * kVoiceCodedBytes;  // 340
inline constexpr int kVoiceRingSamples = 3840;
inline constexpr int kVoiceStartFill = 960;
inline constexpr int kVoicePeers = 16;
inline constexpr int kVoiceCaptureBuffers = 8;

// ---- Codec ----
void voice_encode_frame(const s16* samples, u8* out);
void voice_decode_frame(const u8* in, s16* samples);
// The encoder's step index, carried from frame to frame.
int voice_encoder_index();
void voice_encoder_index_set(int index);
// The self-test's signal-to-noise ratio in dB (999.0 when a sum is 0); prints
// its line.
double voice_codec_selftest();

// ---- Packets and playback ----
struct VoicePeer {
    s16 ring[kVoiceRingSamples];
    int write, read, fill;
    u32 phase;  // 16.16; only the fraction carries over
    bool playing;
    u32 last_sequence;
    bool seen;
    u32 last_tick;
    float target_gain, applied_gain;
    int distance;  // whole units, -1: none
};
struct VoiceCounters {
    u64 cap, tx, rx, bad, dup;
};

// Builds a packet of `count` (1 or 2) frames; its length.
int voice_build_packet(u8* out, int slot, u32 sequence, const s16* frames, int count);
// One received packet from `slot`: 1 accepted, 0 duplicate or late, -1 bad.
int voice_accept_packet(const u8* packet, int length, int slot);
void voice_receive();
// The same from another queue (the next datagram and its sender's slot).
using VoiceReader = int (*)(void* buffer, int capacity, int* slot);
void voice_receive_from(VoiceReader reader);
void voice_update_gains();
void voice_mix_hook(s16* buffer, int frames);
void voice_peer_reset(VoicePeer* peer);
void voice_reset_peers();
VoicePeer* voice_peer(int slot);
VoiceCounters& voice_counters();
// The gain for a distance in whole units.
float voice_distance_gain(int distance, int volume_percent, int near, int far);

// ---- Capture and the frame ----
void voice_frame();
void voice_frame_step();
// The audio system's recording side, started on the first call and kept:
// false (said once) when this machine's audio system offers no recording.
bool winmm_wavein_load();
int voice_capture_open(const char* name, int index);
void voice_capture_close();
int voice_capture_read(s16* frame);
bool voice_capture_is_open();
int voice_select_device(const char* name, int index);
int voice_auto_pick();
long voice_measure_peak(u32 handle, int budget_ms, int floor);
int voice_list_devices(char (*names)[96], int capacity);
void voice_forget_selection();
void voice_mic_probe();

// The voice clock in milliseconds.
u32 voice_now();
void voice_clock_set(u32 (*clock)());

// Tests only: everything as at process start, with `clock` (milliseconds;
// null: the process clock) and the switches read again on the next frame.
void voice_reset_for_tests(u32 (*clock)());
