// The floating raft of the pirate-bay course (daObjKi_Ita_c, actor 60
// "FLOAT_ON_WATER_PLATFORM_HBR"): a platform that floats on the water, bobs and
// tilts under a rider. The water city's square and rectangular floating
// platforms are rafts with their own file sets: they run the raft's set-up,
// its clean-up and its behaviour.
//
// The raft's own bodies belong to its course module, which is not built yet:
// its row (FloatOnWaterPlatformHbr_row, pirate_bay.h) is marked unbuilt, and
// the three methods below are its idle members (floating_raft.cpp and
// floating_raft_steps.cpp: the set-up refuses, so no raft stands).
//
// Start: the factory of the hosting row and InitFromFiles. Stop:
// CleanupResources takes the mesh out and gives back the set's files. State:
// the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"

struct Player;

struct daObjKi_Ita_c : dBgActor_c {
    P32<const BgActorFiles> files;
    Vec3 basePosition;
    s32 sinkOffset;     // 0 to -40.0
    s32 bobOffset;
    u16 bobPhase;
    u16 pad;
    P32<Player> rider;
    s16 riderTimer;     // frames
    u16 pad2;
    s32 baseHeight;

    // The set-up from a file set {model, collision file, CLPS table}: 1, or
    // 0 when the raft is not built.
    s32 InitFromFiles(const BgActorFiles* files);
    s32 CleanupResources();
    s32 Behavior();
};

