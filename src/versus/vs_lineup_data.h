// The versus lineup stage's tables in its overlay's data, read by key from the
// game's data (hosting/romdata/game_data.h): the runners' places and speeds,
// the poses, the surface's place, and the tables its seat fills with host
// entries beside the cartridge's own words. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct SpawnInfo;

// The lineup's tables. Every pointer may be null (that table is absent from
// this build); each bound table holds at least the rows named here.
struct VsLineupData {
    // Start x: by slot with fewer than 2 players (4); else by
    // player count x 4 + the slot's ordinal, 3 for an absent slot (20).
    const s32* startXFew;
    const s32* startX;
    // The jump-in targets, indexed the same way (4 and 20).
    const s32* jumpXFew;
    const s32* jumpX;
    const s32* takeOffZ;    // 4, by slot
    const s32* topSpeed;    // 4, by slot
    const u16* turnRate;    // 4, by slot
    const u32* colour;      // 4: the body model's colour index by slot
    const u8* poseBytes;    // 6
    const s32* surfacePosition;  // x, y, z
    const s32* fov;         // the game's default field of view: sine, cosine
    const s32* up;          // the global up vector: x, y, z
    const u32* footstepSound;  // the walk's footstep sound id (1)

    // Hosting: the class's table in the overlay's data and the cartridge's
    // word of each of its 18 slots; the profile record; the runner state
    // table (10 pairs), the watcher table (6) and the surface's member table
    // (3) with the cartridge's function word of each pair.
    u32* vtable;
    const u32* vtableRom;
    SpawnInfo* spawn;
    StateMemberFn* runnerStates;
    const u32* runnerStatesRom;
    StateMemberFn* watchers;
    const u32* watchersRom;
    StateMemberFn* surfaceMethods;
    const u32* surfaceMethodsRom;
};
// The tables this build's data binds; null when it binds none of them.
const VsLineupData* vs_lineup_data();
