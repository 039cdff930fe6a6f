// The chair lift of the snow course (SkiLift, actor 63 "SKI_LIFT"): a solid
// seat that follows a level path point to point. It waits at its start until
// a player sits on it, rides the path, tilts under its rider, stops for 60
// frames at each end of an open path and turns back; a lift that comes back
// to its start without a rider waits there again.
//
// The path is level data (mods replace it): the point index is kept inside
// the path's count, and a path of fewer than two points keeps the lift at its
// start.
//
// Start: the factory (the hosting row's, 852 bytes) and InitResources. Stop:
// CleanupResources takes the mesh out of the world and gives back both files.
// State: the actor's own fields; its file references (files 1715 and 1716,
// made on first use) in a band of the image. The mesh's attribute table is
// the game data's (key courses.ski_lift.attributes; without it the mesh
// keeps its default attributes). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/actors/castle/bird.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileSkiLift = 63;
inline constexpr u32 kSkiLiftFactorySize = 852;
inline constexpr u8 kSkiLiftWait = 60;

// The lift's file record: its model and collision file references (made on
// first use from files 1715 and 1716) and the snow module's attribute table
// (null when the game's data carries none, or a damaged one).
const BgActorFiles* ski_lift_files();

struct SkiLift : dBgActor_c {
    P32<Player> rider;  // the player on the lift this frame (cleared by every Behavior)
    Vec3 startPos;
    u8 moving;
    u8 startTimer;      // frames before the lift may move
    u8 filesHeld;       // host bookkeeping: bit 0 the model, bit 1 the collision file
    u8 pad;
    s32 pathIndex;
    s32 pointCount;
    s32 pointIndex;     // the point the lift travels to
    s32 direction;      // +1 forward along the path, -1 back
    u32 loopSound;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 OnHitByMegaChar(Player* giant);
    // The mesh's touch callback: a player that touches the lift rides it.
    void OnRide(dActor_c* toucher);
    void UpdateMatrix();
};
static_assert(sizeof(SkiLift) <= kSkiLiftFactorySize);

struct SkiLift_row : HubSolidRow {
    using cls = SkiLift;
    // The lift's two file references (1715, 1716), made on first use as the
    // snow module's static initialiser makes them, and the record that hands
    // them with the module's attribute table to the mesh.
    using module_data = RowModuleData<NoModule, FileNumbers<1715, 1716>, NoVariants, BgActorFiles>;
    static constexpr UnitId ids[] = {{kProfileSkiLift, "SKI_LIFT", true}};
    static constexpr u32 size = kSkiLiftFactorySize;
    static constexpr char probe_name[] = "SKI_LIFT";
    using own = OwnSlots<MainSlots<SkiLift>,
                         ProbedRender<&Bird::Render>,
                         Own<slot::OnHitByMegaChar, &SkiLift::OnHitByMegaChar>>;
};
