// The game's streamed sounds (fed to hardware channels directly rather than
// played by a sequence), the streams' shared fade, the sound library's channel
// lock masks and the conversion of tenths of a decibel into the console's
// channel volume word. The commands the streams issue are recorded, not
// sounded, by the consumer, so the records keep only their own state. The game's
// own code; records in the console image.
//
// Start: Snd_ClearLockState from SND_Init. Once a frame: SndStrm_Main and
// SndStrm_Step from the game's sound step.
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_requests.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/types.h"

// Record flags.
inline constexpr u32 kSndStrmActive = 1u << 0;
inline constexpr u32 kSndStrmStarted = 1u << 1;
inline constexpr u32 kSndStrmStartPending = 1u << 2;
inline constexpr u32 kSndStrmStopWhenFaded = 1u << 3;
inline constexpr u32 kSndStrmFileOpen = 1u << 4;  // of the file flags

inline constexpr u32 kSndStrmChannels = 16;

struct SndStrmRecord {
    SndLink link;                  // in the library's stream list
    u32 owner;
    u32 player_flags;              // bit 0 playing
    u32 channel;                   // 0..31
    u32 channel_mask;
    u8 channels[kSndStrmChannels];
    s16 base_volume[kSndStrmChannels];
    u32 channel_count;
    FsFile file;
    u32 file_flags;
    SndFade fade;
    u32 flags;
    u32 stop_request;
    u32 ready;
    u32 countdown;
    P32<u32> owner_slot;
    u32 volume_index;              // 0..127
    s32 last_volume;
    u8 reserved[300 - 192];
};
static_assert(offsetof(SndStrmRecord, reserved) == 192);
static_assert(sizeof(SndStrmRecord) == 300);

// A pending request of a stream owner.
struct SndStrmRequest {
    SndLink link;
    u32 owner;
    u32 words[3];
};

// The streams' shared fade.
struct SndStrmFade {
    u32 active;
    u32 busy;
    u32 stop_at_end;
    SndFade fade;
    s32 last_volume;
    u32 channel_mask;
    u32 start_data;
    s32 capture;          // negative: none
    u32 release_mask[2];
    P32<void> queue;      // the library's message queue drained at the end
};

struct SndStreamState {
    SndStrmRecord records[4];
    SndList streams;      // active records, link at +0
    SndList requests;     // pending requests, link at +0
    SndList free_requests;
    SndStrmFade fade;
    u32 lock[3];
};
SndStreamState& snd_streams();

// Three lock masks and the two fade state words to 0.
void Snd_ClearLockState();
void SndStrm_Main();
void SndStrm_Step();
// Sets the stream's channel volumes for a volume in tenths of a decibel.
void SndStrm_SetVolume(SndStrmRecord* stream, s32 tenths_db);
void SndStrm_Stop(SndStrmRecord* stream);
void SndStrm_Close(SndStrmRecord* stream);
// Tenths of a decibel -> channel volume word: the table's byte in bits 0-7,
// a range code 0..3 in bits 8-9.
u32 SndChannelVolume(s32 tenths_db);

// Tests only: the stream state as at process start.
void snd_streams_reset_for_tests();
