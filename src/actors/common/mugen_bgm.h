// The endless-stairs zone (MugenBgm, actor 351 "MUGEN_BGM"): an invisible
// actor that, by where the player stands relative to it, fades a jingle in
// over the music and thickens the stage's depth fog; with parameter 1 it only
// marks which side of it the player stands on (the direction word the level's
// music choice reads).
//
// Start: the factory (212 bytes) and InitResources, which allocates the zone's
// fog record. Stop: none (the record stays the zone's until the level's heap
// goes). State: the actor's `started` word and the zone's words (its yaw, its
// area, the direction word and the fog record), which live in an image band.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/stage/fog_record.h"

struct fBase_c;

inline constexpr u16 kProfileMugenBgm = 351;
inline constexpr u32 kMugenBgmFactorySize = 212;

// The zone's fog settings, in the layout of the stage's fog records.
using ZoneFogRecord = FogRecord;

struct MugenBgm : dActor_c {
    u32 started;  // 1 once the zone drives the music

    s32 InitResources();
    s32 Behavior();
    // The densities of the 32 depth steps, rising linearly from the level a
    // gives toward the level b gives; fog on, shift 6, offset 0.
    static void BuildFogTable(ZoneFogRecord* record, u16 colour, u16 a, u16 b);
};
static_assert(sizeof(MugenBgm) == kMugenBgmFactorySize);

// The zone's words, shared with the stage's fog step and the level's music.
struct MugenBgmZone {
    P32<ZoneFogRecord> fog;  // null until a zone allocated it
    s32 direction;           // 2 in front of the marker, -1 behind it
    u16 yaw;
    s8 area;
    u8 pad;
};
MugenBgmZone& mugen_bgm_zone();

// The hosting row's factory and seat builder (power_flower_seat.cpp).

// The endless-stairs zone: a hub table of 31 slots; 3 and 9 return 1.
struct MugenBgm_row : UnitRow {
    using cls = MugenBgm;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileMugenBgm, "MUGEN_BGM", true}};
    using base = ActorRoot;
    using own = OwnSlots<Own<slot::InitResources, &MugenBgm::InitResources>, Own<slot::Behavior, &MugenBgm::Behavior>>;
};
