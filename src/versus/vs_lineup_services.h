// What the versus lineup stage reads of data and services it does not own:
// its overlay's tables (cartridge data: build inputs, none in a build without
// them) and the versus entry's globals (who joined, their ordinals, the
// match's player count, the winners), which the entry scene owns and answers
// (src/versus/vs_entry_helpers.cpp). Without the tables, the stand-in in
// seams/vs_lineup_data.cpp answers none.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct SpawnInfo;

// The lineup's tables in the overlay's data. Every pointer may be null (that
// table is absent from this build); the counts are the tables' own.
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
// Null when this build carries none of the overlay's data.
const VsLineupData* vs_lineup_data();

// ---- The versus entry's globals ----

// Whether player slot 0-3 has joined; its ordinal (255 absent); whether it
// won the last match.
bool vs_slot_joined(int slot);
u8 vs_slot_ordinal(int slot);
bool vs_slot_winner(int slot);
// The player count of the match.
int vs_match_player_count();
