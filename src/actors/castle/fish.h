// The fish (Fish, actor 344 "FISH"): every FISH a level places is an
// invisible spawner. When a player comes within 5000.0 it spawns its school
// below the water line; each fish then swims up to the player and flees
// again, or wanders around the spawner; when the player leaves beyond
// 6000.0 the school goes and is spawned again on the next approach.
//
// Parameter word of a placed spawner: bits 0-3 the school size (0 counts as
// 1); bits 4-6 the kind k: 0-2 model kind k, fish that approach and flee;
// 3-5 model kind 0, wandering fish of swim kind k - 2; 6-7 model kind 0,
// approach and flee.
//
// Start: the factory (the hosting row's, 352 bytes) and InitResources. Stop:
// CleanupResources gives back its files, and a fish takes itself off its
// spawner's count. State: the actor's own fields. The files are the game
// data's file references (keys grounds.fish.models, grounds.fish.anims and
// grounds.fish.approach_anim): a fish without them stays unseen. Game thread
// only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct SharedFilePtr;

inline constexpr u16 kProfileFish = 344;
inline constexpr u32 kFishFactorySize = 352;

// The fish's files by model kind: three models, their three animations and
// the second animation model kind 0 swims to a player with (null entries:
// the game's data carries none).
struct FishFiles {
    SharedFilePtr* models[3];
    SharedFilePtr* anims[3];
    SharedFilePtr* approach;
};
FishFiles fish_files();

enum FishState : u32 {
    kFishSpawnSchool = 0, kFishHoldSchool = 1, kFishVanish = 2,  // the spawner's
    kFishApproach = 3, kFishFlee = 4, kFishWander = 5, kFishTurnBack = 6,
    kFishStates = 7,
};

struct Fish : dActor_c {
    ModelAnim model;
    u32 spawnerId;   // a spawner's is its own
    fx32 ceiling;    // the school stays below it
    fx32 speedLimit;
    fx32 distLimit;
    u32 state;
    s32 counter;     // frames in the state; -1 marks a change
    u16 turnRate;
    u16 targetYaw;
    u8 liveCount;    // the spawner's fish still out
    u8 spawner;
    u8 timer;
    u8 modelKind;
    u8 swimKind;
    u8 filesHeld;    // host bookkeeping: bit k file k of fish_files(), in order

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void SpawnSchool();
    void HoldSchool();
    void Vanish();
    void Approach();
    void Flee();
    void Wander();
    void TurnBack();

    // The parameter a spawner gives the fish of its school.
    u32 SchoolParameter() const;
    // Sets up a fish just spawned by `spawner`.
    void JoinSchool(const Fish* spawner);
    Fish* Spawner() const;
};
static_assert(sizeof(Fish) <= kFishFactorySize);


struct Fish_row : UnitRow {
    using cls = Fish;
    static constexpr auto probe_model = &Fish::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileFish, "FISH", true}};
    static constexpr u32 size = 352;
    using base = ActorRoot;
    using members = Members<&Fish::model>;
    static constexpr char probe_name[] = "FISH";
    using own = OwnSlots<MainSlots<Fish>, ProbedRender<&Fish::Render>>;
};
