// The game's side of the sound command hand-off: a pool of 256 command nodes,
// the list of commands issued since the last flush, the nine-slot ring of
// flushed batches with its tags, the command builders and SND_Init, which seeds
// the pool. All of it is the game's own sound library; its records live in the
// console image (host statics of the fixed-address program), and the host's
// consumer (snd_consumer.h) reads the same nodes by the offsets below.
//
// Start: SND_Init (once per process; rerun by snd_queue_reset after a restore).
// No stop: the pool lives for the process. Interrupts: the FIFO tag 7 callback.
#pragma once

#include <cstddef>

#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"

// One command node.
struct SndCommand {
    P32<SndCommand> next;  // next node of the same list or batch; null ends it
    u32 kind;
    u32 arg[4];
};
static_assert(sizeof(SndCommand) == 24);
static_assert(offsetof(SndCommand, kind) == 4);
static_assert(offsetof(SndCommand, arg) == 8);

// Command kinds.
enum SndCommandKind : u32 {
    kSndStartSeq = 0,
    kSndStopSeq = 1,
    kSndPauseSeq = 2,
    kSndPlayerParam = 3,
    kSndTrackParam = 4,
    kSndMuteTracks = 5,
    kSndSetupCapture = 9,
    kSndStartChannel = 10,
    kSndChannelSetup = 11,
    kSndChannelFlags = 14,
    kSndCallbackReg = 15,
    kSndSharedWork = 17,
    kSndStopUnused = 19,
    kSndStrmSetup = 21,
    kSndStrmParam = 22,
    kSndStrmParam2 = 23,
    kSndSetStatusBlock = 25,
    kSndLoadSeq = 27,
    kSndLoadBank = 28,
    kSndLoadWaveArc = 29,
};
// The consumer's name of a kind, or null for a kind outside the table.
const char* snd_command_name(u32 kind);

// Parameter ids the game sends.
inline constexpr u32 kSndPlayerParamPriority = 4;  // 1 byte
inline constexpr u32 kSndPlayerParamVolume = 6;    // 2 bytes, tenths of a decibel
inline constexpr u32 kSndTrackParamPan = 9;        // 1 byte, signed
inline constexpr u32 kSndTrackParamVolume = 10;    // 2 bytes, tenths of a decibel
inline constexpr u32 kSndTrackParamPitch = 12;     // 2 bytes, 1/64 semitone
inline constexpr u32 kSndTrackParamModSpeed = 25;  // 1 byte
inline constexpr u32 kSndTrackParamModDepth = 26;  // 1 byte

inline constexpr u32 kSndPoolNodes = 256;
inline constexpr u32 kSndRingSlots = 9;
inline constexpr u32 kSndMaxInFlight = 8;
inline constexpr u32 kSndFifoTag = 7;

// The status block the consumer and the frame drain write and the game reads.
struct SndStatusRecord {
    u32 words[9];  // the first eight all-one bits after SND_Init, the last 0
};
struct SndStatusBlock {
    u32 executed;         // +0: batches the consumer has executed
    u32 active_players;   // +4: bit n while sequencer player n is active
    u32 word8;            // +8
    u32 reserved[5];      // +12
    SndStatusRecord records[16];  // +32
    u32 tail[8];          // +608
};
static_assert(sizeof(SndStatusBlock) == 640);
static_assert(offsetof(SndStatusBlock, records) == 32);
static_assert(offsetof(SndStatusBlock, tail) == 608);

using SndCallback = void(void* argument);
struct SndCallbackSlot {
    Fn32<SndCallback> callback;
    u32 argument;
    u8 counter;
    u8 pad[3];
};

// The queue's records as the game keeps them.
struct SndCommandQueue {
    SndCommand pool[kSndPoolNodes];
    P32<SndCommand> free_head, free_tail;
    P32<SndCommand> pending_head, pending_tail;
    P32<SndCommand> ring[kSndRingSlots];
    u32 write_index;
    u32 reply_index;
    u32 in_flight;
    u32 next_tag;
    u32 acked_tag;
    P32<SndStatusBlock> status;
    SndCallbackSlot callbacks[8];
    u32 init_done;  // SND_Init's once-per-process flag
    u32 pool_done;  // the callback slots' and pool's own flag
};
SndCommandQueue& snd_command_queue();
// snd_status_block is declared with the start-up's layout proofs that check
// it (hosting/init/init_services.h).

namespace SndCmd {
SndCommand* Issue(u32 kind, u32 a0, u32 a1, u32 a2, u32 a3);
SndCommand* AllocNode(bool wait);
// 1 when sent or nothing was pending, 0 when it would have to wait and may not.
u32 Flush(bool wait);
// The oldest executed batch taken back, or null.
SndCommand* RecvReply(bool wait);
u32 CurrentTag();
bool IsTagDone(u32 tag);
void WaitForTag(u32 tag);
void FlushAndWait();
void SendWakeup();
u32 CountFree();
u32 CountPending();
u32 CountInFlight();
// Commands dropped since the process started because no node could be had
// (the consumer could not run to free one).
u32 CountDropped();

// The builders.
SndCommand* StartSeq(u32 player, u32 sequence, u32 offset, u32 bank);
SndCommand* StopSeq(u32 player);
SndCommand* PlayerParam(u32 player, u32 parameter, u32 value, u32 size);
SndCommand* TrackParam(u32 player, u32 size, u32 track_mask, u32 parameter, u32 value);
SndCommand* StartChannel(u32 a0, u32 a1, u32 slot_mask, u32 a3);
SndCommand* SharedWork(u32 channel_mask, u32 volume, u32 range);
SndCommand* StrmSetup(u32 a0, u32 a1, u32 a2, u32 a3);
SndCommand* StrmParam2(u32 mask);
SndCommand* LoadSeq(u32 start, u32 end);
SndCommand* LoadBank(u32 start, u32 end);
SndCommand* LoadWaveArc(u32 start, u32 end);
}  // namespace SndCmd

// The builders other parts of the game issue on this queue.
void SndCmd_PauseSeq(u32 player, u32 flag);
void SndCmd_SetupCapture(u32 a0, u32 a1, u32 a2, u32 a3);
void SndCmd_MuteTracks(u32 player, u32 track_mask, u32 flag);
void SndCmd_StopUnused(u32 counter);

// Once per process: callback slots and pool, lock state, player lists.
void SND_Init();
// The pool seeding alone (SND_Init's first step; rerun after a restore).
void snd_pool_seed();
// The FIFO callback of tag 7: a slot number in bits 0-7, a counter in 8-15.
void snd_fifo_callback(u32 tag, u32 data, bool no_handler);

// Tests only: the queue as at process start.
void snd_command_reset_for_tests();
