// The game's card driver layer for the save chip: card lock ids, the
// access-kind lock that ROM reads share, backup transfers in chunks of at most
// 256 bytes on the calling thread or the card worker thread, and the thread-list
// operations the worker start uses.
#pragma once

#include "hosting/types.h"
#include "qvo/backup/card_state.h"

// Card lock ids 0x40-0x7F, kept as free bits in two words of the shared block.
inline constexpr u32 kCardLockIdWords = 0x027FFFB0;
inline constexpr s32 kCardLockIdFirst = 0x40;
inline constexpr s32 kCardLockIdLast = 0x7F;
inline constexpr u32 kCardChunk = 256;

void card_lock_id_init();
// A free id, or kCardLockFree (-3) when none is free.
s32 card_lock_id_alloc();
// Releases the save lock held for the id, then marks it free.
void card_lock_id_free(s32 lock_id);

// The card lock: another id's lock is waited for; taking it again under the
// same id must keep its kind (anything else stops the game through Crash).
void card_access_lock(s32 lock_id, u32 kind);
void card_access_unlock(s32 lock_id, u32 kind);

// Backup transfers. A synchronous call returns whether every chunk succeeded; an
// asynchronous one hands the transfer to the card worker and returns true. The
// completion runs with its argument when the transfer ends.
bool card_backup_write(u32 chip_offset, const void* source, u32 length, CardCallback* callback, void* argument,
                       bool asynchronous);
bool card_backup_read(u32 chip_offset, void* destination, u32 length, CardCallback* callback, void* argument,
                      bool asynchronous);

// Hands the transfer in the card state to the card worker thread.
void card_worker_start(CardWorkerFn* worker);

// The priority-ordered thread list.
u32 os_thread_priority(OsThreadRecord* thread);
bool os_thread_set_priority(OsThreadRecord* thread, u32 priority);
void os_thread_insert_by_priority(OsThreadRecord* thread);
