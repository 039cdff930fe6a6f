// The flamethrower (module ov095): a fixed nozzle that blows a jet of fire
// along its facing for 60 frames, then rests for 60. The jet is a chain of
// flame segments that grows by one a frame while it blows and shrinks by one
// a frame while it rests; every burning segment sets a player who touches it
// on fire. In level 12 the jet is shorter and waves up and down.
//
// Start: the factory and InitResources (the segment points from the nozzle
// along its facing, one cylinder each). Stop: nothing held (the flames are
// particles, the looping sound ends with its owner). State: the actor's own
// fields. The segment lengths, sizes and scales are the module's data (keys
// flamethrower.*): without them the jet has no length and no reach. Game
// thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/hosting_row.h"

inline constexpr u32 kFlameSegments = 12;
// The level whose jets are shorter and wave.
inline constexpr s8 kFlamethrowerWaveLevel = 12;
inline constexpr u8 kFlamethrowerOff = 0, kFlamethrowerOn = 1;
inline constexpr s16 kFlamethrowerPhaseFrames = 60;
inline constexpr u32 kFlamethrowerSound = 384;

struct Flamethrower : dActor_c {
    // One cylinder per segment, each standing at its segment's point.
    dCcAcPos_c segments[kFlameSegments];
    Matrix4x3 rotationMatrix;
    Vec3 points[kFlameSegments];
    u8 phase;           // kFlamethrowerOff or kFlamethrowerOn
    u8 count;           // the active segments, first to last
    s16 timer;          // frames left of the phase
    u32 loopSound;

    s32 InitResources();
    s32 Behavior();
};

// The segment count of the nozzle's level and the most that burn at once
// (the last segment never does).
u32 flamethrower_segments();
u8 flamethrower_full_count();

// The ov095 unit's row: the flamethrower's own InitResources and Behavior
// over the default bodies, the generic traps in 13 and 14, the census over
// its destructor in 16. Only the game's data gives the class its id: the
// registry finds its record by name and takes the record's id.
struct Flamethrower_row : UnitRow {
    using cls = Flamethrower;
    static constexpr UnitId ids[] = {{kIdOfRecord, "FLAMETHROWER", true}};
    using base = ActorRoot;
    using members = Members<&Flamethrower::segments>;
    static constexpr TrapForm trap_form = TrapForm::Generic;
    using own = OwnSlots<Own<slot::InitResources, &Flamethrower::InitResources>,
                         Own<slot::Behavior, &Flamethrower::Behavior>>;
};
