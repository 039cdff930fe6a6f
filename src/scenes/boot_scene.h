// The boot scene (dScBoot_c, scene 0): the start-up screen for 60 frames, then
// the title (or the versus menu in a multiplayer game mode); holding exactly
// A+B+R+L+X+Y opens the two-step dialog that erases all save data.
//
// Start: its InitResources, which also starts the cartridge's boot worker as a
// job (the host runs nothing in it). Stop: its scene request. State: the
// scene's own fields; the worker job's handle and the census counters are host
// statics (one boot scene at a time). Game thread.
#pragma once

#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"

struct dScBoot_c : dScene_c {
    s16 frameCounter;  // starts at 60
    u8 state;          // 0..7
    u8 highlight;      // frames the lit button stays lit
    u8 wait;           // frames until a confirmed choice acts
    u8 selected;       // 0 left (yes), 1 right (no)
    u8 eraseCountdown;
    u8 pad;

    s32 InitResources();
    s32 Behavior();
};
static_assert(sizeof(dScBoot_c) == 88);

inline constexpr u16 kBootEraseCombo = 0x0F03;  // A, B, R, L, X and Y

// The start-up picture of the game's data: its compressed characters, a palette
// of at least 64 bytes, the compressed maps of the main and the sub screen.
// Null fields (and sizes 0) are parts this build's data does not bind.
struct BootPicture {
    const u8* characters;
    u32 charactersSize;
    const u8* palette;
    u32 paletteSize;
    const u8* mainMap;
    u32 mainMapSize;
    const u8* subMap;
    u32 subMapSize;
};
BootPicture boot_startup_picture();


// The counters of its slots.
FilledSceneCounts& boot_slot_counts();
// The exit census line (standard output, flushed).
void boot_exit_census();

inline constexpr u16 kBootScene = 0;

// Scene 0: the table filled from the cartridge's words (6 left raw), then
// the scene's own slots (counting), the census destructor and the exit report
// in a scene run of scene 0; the record is 88 bytes.
struct dScBoot_c_scene_row
    : CountedFilledSceneRow<dScBoot_c, kBootScene, "SCENE_BOOT", "scenes.tables.boot", "boot", 6, &boot_slot_counts, &boot_exit_census> {
    using own = CountedSceneSlots<&dScBoot_c::InitResources, nullptr, &dScBoot_c::Behavior, &dbase_census_complete,
                                  &dbase_deleting>;
};
// The job body the worker runs: one line, once.
void boot_worker_body(void* argument);
