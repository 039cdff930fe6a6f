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
#include "hosting/units/scene_unit.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"

struct dScMB_c : dScene_c {
    FaderColor fader;  // its own colour fader, installed while it lives
    s32 step;          // 0..8
    u32 frames;        // counts the frames below step 8

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // Its destruction part: the fader set to its end (it holds nothing to
    // release); the scene base's destructors follow.
    void Destroy();
};
static_assert(sizeof(dScMB_c) == 104);

// The counters of its slots.
FilledSceneCounts& download_play_slot_counts();
// The two exit census lines (standard output, flushed).
void download_play_exit_census();

inline constexpr u16 kDownloadPlayScene = 360;

// Scene 360, seated as the boot scene is (7 words left raw), with its own
// cleanup and destructors; the record is 104 bytes.
struct dScMB_c_scene_row : CountedFilledSceneRow<dScMB_c, kDownloadPlayScene, "SCENE_MULTIBOOT",
                                                 "scenes.tables.download_play", "mb", 7,
                                                 &download_play_slot_counts, &download_play_exit_census> {
    using own = CountedSceneSlots<&dScMB_c::InitResources, &dScMB_c::CleanupResources, &dScMB_c::Behavior,
                                  &scene_complete_after<&dScMB_c::Destroy>, &scene_deleting_after<&dScMB_c::Destroy>>;
};
// The archive job's body.
void download_play_archive_job(void* argument);
// The archive job's loads with the given sound heap (download_play_archives_load
// takes the host's): the lobby heap it made current, null when there was no
// room for one.
struct SndHeap;
struct Heap;
Heap* download_play_archives_load_with(SndHeap* sound);
