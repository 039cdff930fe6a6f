// The butterflies (Butterfly, actor 336 "BUTTERFLY"): a small group that
// hovers around its home and follows a player who comes close; and a trio
// in which, once a player comes close, one turns into a one-up mushroom and
// the others grow into homing bombs that hurt the player they touch.
//
// Parameter word: bits 0-3 the group size (an ordinary butterfly of n >= 2
// spawns n - 1 more); bits 4-5 the kind (0 ordinary, 1 or 2 a trio leader);
// bits 6-7 the form a trio member was given by its leader (1, 2 or 3).
//
// Start: the factory (the hosting row's, 1012 bytes) and InitResources.
// Stop: CleanupResources gives back its files. State: the actor's own
// fields. Its own model and animation are files 1082 and 1083; the bomb
// form's model and two shared files are the game data's file references
// (keys grounds.butterfly.bomb_model, grounds.butterfly.shared_file_1 and
// _2): without them no butterfly is created. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileButterfly = 336;
inline constexpr u32 kButterflyFactorySize = 1012;
inline constexpr u16 kButterflyModelFile = 1082, kButterflyAnimFile = 1083;

enum ButterflyState : u32 {
    kButterflySpawnGroup = 0, kButterflyIdle = 1, kButterflyFollow = 2, kButterflyReturnHome = 3,
    kButterflyTrioStart = 4, kButterflyTrioFlutter = 5, kButterflyTransform = 6, kButterflyHomingBomb = 7,
    kButterflyStates = 8,
};
// The trio's forms: the one-up, the bomb, the one that only flutters.
inline constexpr u8 kFormOneUp = 1, kFormBomb = 2, kFormFlutter = 3;

struct Butterfly : dActor_c {
    ModelAnim model;
    Model bomb;
    ShadowModel shadow;
    ShadowModel bombShadow;
    dBgCh_Actr checker;
    dCcAcPos_c cylinder;
    Vec3 home;
    fx32 formScale;
    u32 state;
    u32 timer;
    u16 randomYaw;
    u16 pulseAngle;
    u8 form;       // 0 ordinary; the trio's 1-3
    u8 visible;    // the butterfly shows (else the bomb)
    u8 sway;       // the up-and-down counter, 0-100
    u8 filesHeld;  // host bookkeeping: one bit per file taken

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void SpawnGroup();
    void Idle();
    void Follow();
    void ReturnHome();
    void TrioStart();
    void TrioFlutter();
    void Transform();
    void HomingBomb();

    u32 Kind() const { return (param >> 4) & 3; }
    // The vertical sway of the follow and return states.
    void Sway();
};
static_assert(sizeof(Butterfly) <= kButterflyFactorySize);


struct Butterfly_row : UnitRow {
    using cls = Butterfly;
    static constexpr auto probe_model = &Butterfly::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileButterfly, "BUTTERFLY", true}};
    static constexpr u32 size = 1012;
    using base = ActorRoot;
    using members = Members<&Butterfly::model, &Butterfly::bomb, &Butterfly::shadow, &Butterfly::bombShadow,
                            &Butterfly::checker, &Butterfly::cylinder>;
    static constexpr char probe_name[] = "BUTTERFLY";
    using own = OwnSlots<MainSlots<Butterfly>, ProbedRender<&Butterfly::Render>>;
};
