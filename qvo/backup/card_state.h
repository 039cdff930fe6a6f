// The game's card driver state and the command record it shares with the save
// chip's model. Both are game data: 32-bit fields only, pointers as P32.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

// A thread queue is a 16-bit mask: bit n set while console thread n sleeps on it.
using OsThreadQueue = u16;
struct OsThreadRecord;
struct CardState;

// The 32-byte record through which the card driver hands one command to the
// save chip. For a read, source is the chip offset and destination a buffer; for
// a write and a verify, source is a buffer and destination the chip offset.
struct CardCommandRecord {
    u32 result;       // 0 ok, 1 error
    u32 backup_type;  // 0 or the chip's type word (identify)
    u32 source;
    u32 destination;
    u32 length;
    u32 reserved[3];
};
static_assert(sizeof(CardCommandRecord) == 32);

using CardCallback = void(void* argument);
using CardWorkerFn = void(CardState* state);

// Card flags.
inline constexpr u32 kCardBusy = 1u << 2;        // a transfer is in progress
inline constexpr u32 kCardOnWorker = 1u << 3;    // it runs on the card worker thread
inline constexpr u32 kCardWakeWorker = 1u << 4;  // wake the worker when it ends

// Access kinds of the card lock.
inline constexpr u32 kCardAccessRom = 1;
inline constexpr u32 kCardAccessBackup = 2;
inline constexpr s32 kCardLockFree = -3;

// Size of one console thread record.
inline constexpr u32 kOsThreadRecordSize = 0x94;

struct CardState {
    P32<CardCommandRecord> command;
    s32 lock_owner;        // a card lock id, kCardLockFree when free
    u32 lock_count;
    u32 access_kind;       // kCardAccessRom or kCardAccessBackup while locked, else 0
    u32 source;
    u32 destination;
    u32 length;
    s32 dma_channel;       // 0-3, any other value for none
    Fn32<CardCallback> callback;
    P32<void> callback_argument;
    Fn32<CardWorkerFn> worker_function;
    u32 flags;
    u32 worker_priority;   // 32: one below the caller, 33: one above it, else the priority
    P32<OsThreadRecord> running_thread;
    OsThreadQueue lock_queue;
    u16 pad0;
    alignas(4) u8 worker_thread[kOsThreadRecordSize];  // the card worker's thread record
    OsThreadQueue busy_queue;
    u16 pad1;
    u8 bounce[256];        // one chunk of a backup transfer
};
static_assert(sizeof(CardState) % 4 == 0);

inline OsThreadRecord* card_worker_thread(CardState* state) {
    return reinterpret_cast<OsThreadRecord*>(state->worker_thread);
}
