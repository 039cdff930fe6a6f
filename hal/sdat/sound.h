// hal/sdat: the sound. The game's own sound library (the command queue, the
// sound heap and archive loading, the sequence players and handles, the stream
// records) compiled for the host, and the host's replacement for the sound
// processor: the reader of the cartridge's sound archive, the command consumer,
// the start-up and the once-a-frame drain; the sequencer, the mixer channels
// and the wave output behind them (sseq.h). Calls the threads and interrupts
// (hal/threads), the inter-processor layer (src/system, hal/ipc), the cartridge
// file system (hal/cartridge), the boot pieces' tick (hal/boot), hosting,
// platform and host/settings; everything it needs of the game's framework, of
// the game-side sound entry points and of diagnostics through
// sound_game_services.h.
//
// The sound's start-up, frame drain and request log. Start-up happens on first
// use: whichever of the frame drain, Sound::Play, the game's sound-ensuring
// entry or the game's wait for the sound side comes first runs
// sound_init_hosted, once per process. There is no sound thread and no stop:
// the drain runs once per frame on the main thread, and nothing is torn down at
// exit but what the wave output closes itself. After a savestate load the
// restore calls snd_chan_trace_reset, snd_pitch_dump_reset,
// sdat_clear_wave_cache, sdat_reseat_after_restore and snd_queue_reset.
// State: host statics and game records of the units of this folder.
#pragma once

#include "hosting/entries/entries_services.h"
#include "hosting/types.h"

// sound_init_hosted, the start-up, is declared with the C entries that call it
// on first use (hosting/entries/entries_services.h).
// Once per frame: probes, the game's sound frame, the consumer, the wave output.
void snd_frame_drain();
// After the game's sound frame: start-up, a flush without waiting, the queue,
// then the census lines of the voice trace.
void snd_census();
// Stops every live entry of the game's looping-sound table (level changes).
void Snd_StopAllLooping();
// The sound heap made at start-up (null when it could not be made).
struct SndHeap;
SndHeap* snd_sound_heap();

namespace Sound {
// The host's front door for the game's sound requests: logs the request when
// VORNAX_SND_REQLOG asks, runs the game's own body when the sequence-archive
// entry exists, and drops it (0) with a line once per kind and id otherwise.
s32 Play(u32 kind, u32 id, const fx32* position);
// Sound::PlayLooping with 0 as its last argument.
u32 PlayLoopingNoArg(u32 handle_id, u32 kind, u32 id);
// The game-side entry behind it (seams/sound_entry_points.cpp until built).
u32 PlayLooping(u32 handle_id, u32 kind, u32 id, s32 stop_fade);
}  // namespace Sound

// Tests only: the start-up and the drain as at process start.
void sound_hosted_reset_for_tests();
void sound_drain_reset_for_tests();

// The once-a-frame drain of the frame loop: runs the command consumer over what
// the game flushed this frame.
void snd_frame_drain();
// Drains the sound queue: sends the pending commands and waits until the
// consumer has executed them (nothing pending: returns at once).
void snd_queue_drain();
