// The rolling logs (RollingLog: actor 102 "ROLLING_LOG_MTN" and, in the lava
// course's module, actor 70 "ROLLING_LOG_LAV"): a solid log that players
// stand on. A player on it speeds its roll up or down by where it stands,
// the log moves with its roll and carries the player, it is held at a leash
// length from its rest point and on one side of it, and when left alone its
// roll settles back to a fixed speed. The two classes share the set-up, the
// step, the rider callback and the giant's knock given here.
//
// Start: the factory (the hosting row's) and InitResources, which runs
// InitBody with the class's file record. Stop: CleanupResources takes the
// mesh out and gives back the record's files. State: the actor's own fields.
// Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/castle/bird.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileRollingLogMtn = 102, kProfileRollingLogLav = 70;
inline constexpr u32 kRollingLogFactorySize = 852;
inline constexpr s16 kRollingLogRestSpeed = 256;

struct RollingLog : dBgActor_c {
    Vec3 restPos;
    Vec3 riderPos;    // where the player that stood on the log this frame was
    s32 startSide;    // the side angle measured at set-up
    s16 rollSpeed;    // 16-bit angle units a frame, signed
    u8 nudgeTimer;    // frames during which the roll decays toward 0
    u8 pushed;        // a player stood on the log this frame
    u16 thumpTimer;   // frames before the next roll sound
    u8 filesHeld;     // host bookkeeping: bit 0 the model, bit 1 the collision file
    u8 pad;

    // The set-up of both classes with the class's file record; 0 when the
    // record or its collision file is missing.
    s32 InitBody(const BgActorFiles* files);
    // One frame of both classes' Behavior; leash: the class's leash length.
    s32 Step(const s32* leash);
    void OnRide(dActor_c* toucher);
    s32 OnHitByMegaChar(Player* giant);
    void UpdateCollisionMtx();
    // The mountain log's own slots 0, 3 and 6: the set-up and the release
    // with its file record, the step with its leash.
    s32 MountainInitResources();
    s32 MountainCleanupResources();
    s32 MountainBehavior();
};
static_assert(sizeof(RollingLog) <= kRollingLogFactorySize);

struct RollingLogMtn_row : HubSolidRow {
    using cls = RollingLog;
    static constexpr UnitId ids[] = {{kProfileRollingLogMtn, "ROLLING_LOG_MTN", true}};
    static constexpr u32 size = kRollingLogFactorySize;
    static constexpr char probe_name[] = "ROLLING_LOG_MTN";
    using own = OwnSlots<Own<slot::InitResources, &RollingLog::MountainInitResources>,
                         Own<slot::CleanupResources, &RollingLog::MountainCleanupResources>,
                         Own<slot::Behavior, &RollingLog::MountainBehavior>,
                         ProbedRender<&Bird::Render>,
                         Own<slot::OnHitByMegaChar, &RollingLog::OnHitByMegaChar>>;
};
