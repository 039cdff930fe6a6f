// The download-play scene (dScMB_c, scene 360): what a console that joined by
// download play runs first. It sets both screens up, waits for the cartridge's
// boot worker (a job that does nothing here), loads the shared archives in a
// job of its own, waits for the multiplayer link, then asks for the versus menu.
//
// Start: its InitResources. Stop: its scene request (step 7). State: the
// scene's fader, step and frame word; the two job handles and the census
// counters are host statics (one such scene at a time). Game thread.
#pragma once

#include "hosting/types.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"

struct dScMB_c : dScene_c {
    FaderColor fader;  // its own colour fader, installed while it lives
    s32 step;          // 0..8
    u32 frames;        // counts the frames below step 8
};
static_assert(sizeof(dScMB_c) == 104);

s32 dScMB_c_InitResources(dScMB_c* self);
s32 dScMB_c_CleanupResources(dScMB_c* self);
s32 dScMB_c_Behavior(dScMB_c* self);

// The seat of scene 360 (as the boot scene's, with its own cleanup and
// destructor) and the factory (104 bytes, flags ORed with 5).
void seat_dScMB_c();
fBase_c* dScMB_c_factory();

struct DownloadPlaySlotCounts {
    u32 init, cleanup, behavior, render, pending_destroy, d2, d0;
};
const DownloadPlaySlotCounts& download_play_slot_counts();
// The two exit census lines (standard output, flushed).
void download_play_exit_census();
// The archive job's body.
void download_play_archive_job(void* argument);
// The archive job's loads with the given sound heap (download_play_archives_load
// takes the host's): the lobby heap it made current, null when there was no
// room for one.
struct SndHeap;
struct Heap;
Heap* download_play_archives_load_with(SndHeap* sound);
