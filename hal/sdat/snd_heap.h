// The game's sound heap: a frame heap of the game (sound_game_services.h) with
// a list of levels, each holding the named blocks allocated while it was the
// newest; releasing a level runs every block's release callback. The records
// live in the console image (the heap's first 16 bytes are its header).
//
// Start: SndHeap_Create over 1 MiB of the root heap at sound start-up. Stop:
// SndHeap_Destroy. The game pushes and pops levels as scenes change.
#pragma once

#include <cstddef>

#include "hal/sdat/sound_game_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"

struct SndHeap {
    P32<void> frame_heap;
    SndList levels;  // level nodes, link at +12; its count is the level count
};
static_assert(sizeof(SndHeap) == 16);
static_assert(offsetof(SndHeap, levels) + offsetof(SndList, count) == 12);

struct SndHeapLevel {
    SndList blocks;  // named blocks, link at +0
    SndLink link;
};
static_assert(sizeof(SndHeapLevel) == 20);

using SndReleaseFn = void(void* data, u32 size, void* owner, u32 value);
struct SndNamedBlock {
    SndLink link;
    u32 size;
    Fn32<SndReleaseFn> release;
    P32<void> owner;
    u32 value;
    u32 reserved[2];
};
static_assert(sizeof(SndNamedBlock) == 32);

// 1 when a new level node was allocated and appended, 0 when the frame heap is full.
u32 SndHeap_AllocNode(SndHeap* heap);
// A 32-aligned block with its header, in the newest level; the data address or null.
void* SndHeap_AllocNamedBlock(SndHeap* heap, u32 size, SndReleaseFn* release, void* owner, u32 value);
// Releases every level (callbacks, newest first), frees the frame heap, flushes
// and waits for the pending sound commands and allocates one fresh level.
void SndHeap_ReleaseAll(SndHeap* heap);
// The new level number, or -1 when the frame heap cannot record it.
s32 SndHeap_SaveLevel(SndHeap* heap);
// Level 0 releases everything; otherwise the levels above it are released, the
// frame heap freed to it, the commands flushed and waited for, a fresh level added.
void SndHeap_LoadLevel(SndHeap* heap, s32 level);
// The sound heap at the block's start rounded up to 4; null when fewer than 16
// bytes remain or the frame heap or its first level cannot be made.
SndHeap* SndHeap_Create(void* block, u32 size);
void SndHeap_Destroy(SndHeap* heap);
