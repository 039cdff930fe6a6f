// What the game's wireless code needs beyond its own folder: the session
// driver's calls into the wireless file system (built beside it), and what the
// file system's checks read of the host's online layer.
#pragma once

#include "hosting/types.h"

// MP has started: the file system's traffic begins.
void wfs_mp_started();
// The file system stops (before every reset of the radio).
void wfs_stop();

// The file system's ready callback and allocator (a null block allocates
// `size` bytes; a block is given back).
using WfsReadyCallback = u32 (*)();
using WfsAllocator = void* (*)(void* argument, u32 size, void* block);
// The file system started for a role (1 parent, 0 child) on a port, with its
// ready callback and allocator; nothing while it runs.
void wfs_start(int role, u8 port, WfsReadyCallback ready, WfsAllocator alloc, void* alloc_argument);
// 0 stopped, 1 starting, 2 once the role is ready.
u8 wfs_ready_state();
// The checks: once from the second processor's turn, and its exit report.
void wm5_thread_proof();
void wfs_exit_report();

// ---- The host's online layer (hal/online) ----
// The file system's context object in the console image, or null when this
// build places none.
void* func_02065b94();
// The fan-out's counters: frames, head checks, tails begun, second writes.
void fanout_counters_get(u64* frames, u64* heads, u64* tails_begun, u64* second_writes);
// The port-indication report.
void wm10_report();
