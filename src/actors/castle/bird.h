// The flock of birds on the castle grounds (Bird, actor 343 "BIRD"): a
// leader sits with its flock until a player comes within 2000.0, then the
// flock takes off, the followers chasing the leader and the leader climbing
// toward a fixed point far away, until each is above 3000.0 and gone.
//
// Parameter word: bits 0-3 the flock size; a leader of n > 1 spawns n - 1
// followers.
//
// Start: the factory (the hosting row's, 388 bytes) and InitResources. Stop:
// CleanupResources gives back the model and animation files. State: the
// actor's own fields. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileBird = 343;
inline constexpr u32 kBirdFactorySize = 388;
inline constexpr u16 kBirdModelFile = 1080, kBirdAnimFile = 1081;

// The rows of the bird's state table; row 2 has no body and no state enters it.
enum BirdState : u32 { kBirdFlockStart = 0, kBirdWaiting = 1, kBirdUnhosted = 2, kBirdFlight = 3, kBirdStates = 4 };

struct Bird : dActor_c {
    ModelAnim model;   // right after the actor: the shared render draws it
    ShadowModel shadow;
    Vec3 target;       // the leader's home first, then where it flies
    u16 targetPitch;
    u16 targetYaw;
    s16 rollTarget;
    u8 filesHeld;      // host bookkeeping: bit 0 the model, bit 1 the animation
    u8 pad;
    fx32 flightSpeed;
    u32 leaderId;      // a leader's is its own
    u32 state;
    u8 leader;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void FlockStart();
    void Waiting();
    void Flight();
    void TakeOff();
};
static_assert(sizeof(Bird) <= kBirdFactorySize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Bird, model) == sizeof(dActor_c));
#pragma GCC diagnostic pop


struct Bird_row : UnitRow {
    using cls = Bird;
    static constexpr auto probe_model = &Bird::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileBird, "BIRD", true}};
    static constexpr u32 size = 388;
    using base = ActorRoot;
    using members = Members<&Bird::model, &Bird::shadow>;
    static constexpr char probe_name[] = "BIRD";
    using own = OwnSlots<MainSlots<Bird>, ProbedRender<&Bird::Render>>;
};
