// The unchained biting ball (UnchainedGnarl, actor 337 "UNCHAINED_GNARL"):
// the biting ball that broke its chain. It hops along a level path dragging
// six loose links, bites a player it touches, is stunned by a strong attack
// or an egg, drops coins in versus, and keeps a reward star at the end of its
// chain until the star is collected.
//
// Parameter word: bits 0-7 the path (255: path 0), bits 8-11 the reward's
// star number.
//
// Start: the factory (the hosting row's, 1956 bytes) and InitResources. Stop:
// CleanupResources gives back its five files and the two shared models.
// State: the actor's own fields. Its five files, its cylinder's offset and
// the links' fixed orientation are the game data's (keys unchained_gnarl.*):
// without the files the ball stands undrawn, without the offset its cylinder
// sits at its position, without the orientation the links are unturned.
// Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct SharedFilePtr;

// Its files as the game's data gives them (null entries: none carried).
struct GnarlFiles {
    SharedFilePtr* body;
    SharedFilePtr* link;
    SharedFilePtr* anims[2];  // the bite first
    SharedFilePtr* shadow;
};
GnarlFiles gnarl_files();

inline constexpr u16 kProfileUnchainedGnarl = 337;
inline constexpr u32 kUnchainedGnarlFactorySize = 1956;
inline constexpr int kGnarlLinks = 6;

struct UnchainedGnarl : dEnemyBase_c {
    dCcAcPos_c cylinder;
    dBgCh_Actr checker;
    ModelAnim body;
    Model links[kGnarlLinks];
    ShadowModel linkShadows[kGnarlLinks];
    ShadowModel bodyShadow;
    Vec3 linkPos[kGnarlLinks];
    Vec3 linkVel[kGnarlLinks];
    fx32 linkFloor[kGnarlLinks];
    PathPtr path;
    s32 pointCount;
    s32 point;
    u32 rewardId;     // the reward star's unique id (0 none)
    u16 stunTimer;
    u16 targetYaw;
    u16 soundTimer;
    u16 coinTimer;
    u16 chainCounter;
    u8 pathIndex;
    u8 starId;
    u8 rewardDone;
    u8 filesHeld;     // host bookkeeping: one bit per file taken, bit 7 the shared models

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The one state's two halves.
    void Enter();
    void Tick();

    void UpdateChain();
    void UpdateMatrices();
    void FollowPath();
    void KeepReward();
    bool GroundHit();
};
static_assert(sizeof(UnchainedGnarl) <= kUnchainedGnarlFactorySize);


struct UnchainedGnarl_row : UnitRow {
    using cls = UnchainedGnarl;
    static constexpr auto probe_model = &UnchainedGnarl::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileUnchainedGnarl, "UNCHAINED_GNARL", true}};
    static constexpr u32 size = 1956;
    using base = EnemyRoot;
    using members = Members<&UnchainedGnarl::cylinder, &UnchainedGnarl::checker, &UnchainedGnarl::body,
                            &UnchainedGnarl::links, &UnchainedGnarl::linkShadows, &UnchainedGnarl::bodyShadow>;
    static constexpr char probe_name[] = "UNCHAINED_GNARL";
    using own = OwnSlots<OwnSlots<MainSlots<UnchainedGnarl>, ProbedRender<&UnchainedGnarl::Render>>,
                         Returns<slot::OnAimedAtWithEgg, 0>>;
};
