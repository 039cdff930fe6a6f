// The sequencer's records, shared by the sequencer (sseq.cpp) and the note
// start with its channel owner records (sseq_note.cpp). State: host statics of
// sseq.cpp (players) and sseq_note.cpp (owners).
#pragma once

#include "hal/sdat/playback/mixer.h"
#include "hosting/types.h"

inline constexpr int kSseqPlayers = 16;
inline constexpr int kSseqTracks = 16;

struct SseqTrack {
    int active;
    u32 pc;
    u32 call_stack[4];
    int call_depth;
    u32 loop_start[4];
    int loop_count[4];
    int loop_depth;
    int wait;
    int program;
    int volume, expression, pan, pan_set;
    int transpose, bend, bend_range, priority;
    int volume_offset;
    s16 pitch_offset;
    int port_key, port_on, port_time;
    s16 sweep_pitch;
    int mod_type, mod_speed, mod_depth, mod_range, mod_delay;
    int attack, decay, sustain, release;
    int note_wait, wait_for_note, tie, condition;
};

struct SseqPlayer {
    int active;
    const u8* data;
    u32 size;  // bytes of sequence data the counters may address
    const u8* bank;
    SseqTrack tracks[kSseqTracks];
    int tempo;
    int tempo_acc;
    int volume;
    int pan;
    int volume_offset;
    int priority;
    int paused;
    s16 vars[32];
};

struct SseqOwner {
    int active;
    int released;
    int player;
    int track;
    int duration;
    int note_pan;
    int volume_sum;
    int velocity;
    double base_rate;
    int pitch_units;
};

SseqPlayer& sseq_player(int player);
SseqOwner& sseq_owner(int channel);

// Starts a sequence whose data holds `size` bytes: counters and targets beyond
// it end the track concerned.
int sseq_start_player_sized(int player, const u8* sequence, u32 size, u32 offset, const u8* bank);
void sseq_set_player_volume(int player, int value);

void sseq_note_on(int player, int track, int key, int velocity, int length);
void sseq_release_channel(int channel, const char* reason);
void sseq_release_track(int player, int track, const char* reason);
void sseq_refresh_pitch(int channel);
void sseq_refresh_volume(int channel);
// The channel volume an owner's player and track give its volume sum.
void sseq_apply_volume(int channel);
// Frees the owners whose channels ended; clears them all.
void sseq_owners_sweep();
void sseq_owners_clear();
// 1 while a channel is owned by (player, track).
int sseq_track_owns(int player, int track);
