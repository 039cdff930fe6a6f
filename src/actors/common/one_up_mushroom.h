// The collectable mushroom (da1up_c, actors 276 "ONE_UP_MUSHROOM" and 277
// "MEGA_MUSHROOM"): the one-up gives a life, the mega mushroom makes its
// collector giant. One class serves both ids; the type (parameter bits 0-3)
// chooses one of fourteen behaviours: mushrooms that emerge and wander or
// flee, one that waits and rolls away, one that chases, parents that pop out
// once their pieces are taken, the pieces themselves and the spawner that
// places a parent with two pieces.
//
// Parameter word: bits 0-3 the type (0-13; 14 and 15 are refused), bits 4-7
// the count of pieces a parent still waits for.
//
// Start: the factory (the hosting row's, 920 bytes) and InitResources. Stop:
// CleanupResources gives back the model file it took. State: the actor's own
// fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileOneUp = 276, kProfileMegaMushroom = 277;
inline constexpr u32 kMushroomFactorySize = 920;
inline constexpr u32 kMushroomTypes = 14;

// The types by what they do.
enum MushroomType : u32 {
    kMushroomEmerge = 0, kMushroomEmergeFlee = 1, kMushroomRoll = 2, kMushroomStay = 3, kMushroomJumpFlee = 4,
    kMushroomParent = 5, kMushroomChild = 6, kMushroomChaser = 7, kMushroomChaserChild = 8, kMushroomSpawner = 9,
    kMushroomRise = 10, kMushroomPiece = 11, kMushroomChaserPiece = 12, kMushroomDrop = 13,
};

struct da1up_c : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    Model model;
    ShadowModel shadow;
    Vec3 start;
    u32 type;
    u32 subState;
    u16 frames;
    u8 isNear;
    u8 visible;
    u8 count;
    u8 fileHeld;   // host bookkeeping: the model file was taken
    u8 wallHit;    // the last physics step met a wall

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnTurnIntoEgg(Player* eater);

    // The behaviours by type (index = type).
    void Type0();
    void Type1();
    void Type2();
    void Type3();
    void Type4();
    void Type5();
    void Type7();
    void TypeChild();
    void Type9();
    void Type10();
    void TypePiece();
    void Type13();

    // The shared steps.
    void Physics(bool keep_xz);
    void NearCheck();
    void Sparkle();
    void EmergeArc(u32 from);
    // The flight from the closest player; true when it ends (a wall, or no
    // player within 3000).
    bool FleeStep();
    // Sub-state 2 (3 for the parents): the physics, the blink from frame 30
    // and the removal at frame 70.
    void Vanish(bool keep_xz);
    bool CheckCollected();
    void Collect(Player* player);
    // The parent a piece or child of this type counts down (5 or 7; 0 none).
    static u32 ParentTypeOf(u32 type);
    void CountDownParent(Player* player);
    void UpdateMatrices();
};
static_assert(sizeof(da1up_c) <= kMushroomFactorySize);

// The model file record of actor 276 or 277, or (piece true) the shared
// model file the spinning pieces draw: the game data's table under
// one_up_mushroom.model_files; null without it or for another actor.
SharedFilePtr* mushroom_model_file(u16 profile, bool piece);
// The two flags of each of the fourteen types (the game data's table under
// one_up_mushroom.type_flags): byte 0 switches the hit cylinder off, byte 1
// clears bit 0 of the actor's flag word.
struct MushroomTypeFlags {
    u8 cylinderOff;
    u8 clearFlag0;
};

struct da1up_c_row : UnitRow {
    using cls = da1up_c;
    static constexpr auto probe_model = &da1up_c::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileOneUp, "ONE_UP_MUSHROOM", true},
                                     {kProfileMegaMushroom, "MEGA_MUSHROOM", false}};
    static constexpr u32 size = 920;
    using base = EnemyRoot;
    using members = Members<&da1up_c::cylinder, &da1up_c::checker, &da1up_c::model, &da1up_c::shadow>;
    using prelude = Calls<&mushroom_type_mount>;
    static constexpr char probe_name[] = "ONE_UP_MUSHROOM";
    using own = OwnSlots<OwnSlots<MainSlots<da1up_c>, ProbedRender<&da1up_c::Render>>,
                         Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>,
                         Own<slot::OnTurnIntoEgg, &da1up_c::OnTurnIntoEgg>>;
};
