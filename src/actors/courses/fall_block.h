// The falling blocks' shared class (daObjFallBlock_c): the platforms that
// shake and drop when a player steps on them and come back later, the first
// course's, the haunted house's and the other courses' (actor 139 breaks with
// its own effect, actor 83 first waits for its star). Blocks of one actor id
// standing next to each other form a chain that comes back together. The
// class is abstract in the game: each course's hosting unit makes its own
// subclass with its file record (their set-up and clean-up); this is the
// class's own part, the Behavior, the Render, the giant's hit and the break
// (slots 6, 9, 27 and 31 of the class's table), and the stepped setter its
// set-up gives the mesh as its second callback.
//
// Start: the course's set-up. Stop: the course's clean-up. State: the actor's
// own fields; the chain links are other blocks of the level, found once by
// the Behavior. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"

struct Player;

inline constexpr u16 kFallBlockStarWaiter = 83, kFallBlockOwnBreak = 139;
inline constexpr u8 kFallBlockIdle = 0, kFallBlockShaking = 1, kFallBlockFalling = 2, kFallBlockGone = 3;
// The timer a new block starts with; the record's size in the game.
inline constexpr u16 kFallBlockStartTimer = 4;
inline constexpr u32 kFallBlockFactorySize = 844;

struct daObjFallBlock_c : dBgActor_c {
    Vec3 home;
    s32 groundHeight;     // the ground found 100.0 below the block at creation
    u32 linkedStar;       // actor 83: its star's unique id
    s16 pitchSpeed, rollSpeed;
    u16 shakePhase;
    u16 timer;
    u8 state;
    u8 stepped;           // something stood on it this frame (the mesh's callback)
    u8 removedTimer;
    u8 far;
    u8 neighboursSearched;
    u8 waitingForStar;
    u8 pad[2];
    P32<daObjFallBlock_c> behind;
    P32<daObjFallBlock_c> front;

    s32 Behavior();
    s32 Render();
    // Unless the removed timer runs: the break, the mesh out 10 frames later,
    // gone. 60 either way.
    s32 OnHitByMegaChar(Player* giant);
    // The break: the effect and the smoke puff 50.0 above, the sound, back
    // home; 0.
    s32 Break();
    // The mesh's second callback: something stands on the block.
    void OnStep(dActor_c* toucher);
};
static_assert(sizeof(daObjFallBlock_c) <= kFallBlockFactorySize);
