// The key and the last star (Key, actors 282 "KEY" and 283 "LAST_STAR"): the
// reward a beaten boss leaves. A key drops, bounces while the world stands
// frozen and the camera watches it, lies spinning until a player touches it,
// records its save bit and plays its pick-up; the last star (variant 7) waits,
// flies to the arena's centre with one bounce, hovers 200.0 above its home
// and ends the final fight when touched. Both profiles are one class in its
// own code module (ov089).
//
// Parameter word: bits 0-2 the variant (0-6 keys, 7 the last star). A boss
// writes its own spin speed into the key after the spawn.
//
// Start: the module's once block (in the actor overlays' mount, after the
// module's layout check and relink; again, doing nothing, as the seat
// builder's prelude): the static initialiser (the eight file references,
// each released at exit, then the constant routine records copied into the
// routine table) and the check of the table's eight cells with the guard of
// its two tail cells. Then the factory and InitResources. Stop: the key
// destroys itself at the end of its pick-up animation, the star when
// touched; CleanupResources gives back its files. State: the actor's own
// fields, the module's band (file references, once flag) and the key words
// of the game (new-key and key-landed bytes). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileKeyActor = 282, kProfileLastStar = 283;
inline constexpr u8 kKeyLastStarVariant = 7, kKeyThrownVariant = 3;
inline constexpr u32 kKeyVariants = 8;
inline constexpr u32 kKeyRoutineCells = 10;  // the eight variants, then two the cartridge never writes
inline constexpr u32 kKeyEventBit = 29;      // a key or star is being collected, or has been
inline constexpr u32 kKeyPickupPhase = 3;

// The module's file numbers in its static initialiser's order: the four
// model files, then the four key animations. The key takes its animations
// through the pose table (the four references it names, poses 1-4); pose
// 1's is the one whose animation a key keeps at the end of it.
inline constexpr u16 kOv089Files[] = {1101, 1180, 1181, 1182, 1102, 1103, 1104, 1105};
inline constexpr u32 kOv089FileCount = sizeof kOv089Files / sizeof kOv089Files[0];

struct Key : dEnemyBase_c {
    P32<Player> collector;   // the player who picked it up
    ModelAnim model;         // the key (or the star) with its animation
    Model second;            // an extra part of some variants, drawn 100.0 above
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    dCcAcPos_c cylinder;     // bit 0 of its flag word switches it off
    dBgCh_Actr checker;
    u16 counter;             // frames of the current step
    s16 spin;                // yaw added per frame
    u8 step;
    u8 variant;
    u32 phase;               // 0 lying or falling; 1-4 after a pick-up (the pose word)
    Vec3 home;
    Vec3 savedTarget;        // the camera's two points when the key took the camera
    Vec3 savedEye;
    Vec3 target;             // variant 3's landing point and its height
    Vec3 starCameraPoint;    // variant 7: the point the camera looks at
    u32 sparkle[3];
    u8 bounced;              // variant 7: bounced once
    u8 hasSecond;            // host bookkeeping: the variant's second model is set
    u8 animsHeld;            // host bookkeeping: the four key animations were taken
    u8 shortFileTold;        // host bookkeeping: the short model file was reported

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnTurnIntoEgg(Player* eater);
    // A key's pose 1..4 (its animation held at the end); any other pose clears
    // the pose word and leaves the animation running (the spawn helpers'
    // routine, src/actors/common/spawn_helpers.cpp).
    static void SetPose(dActor_c* key, u32 pose);

    // The routine of the variant's cell (0, 1, 2, 4, 5, 6 the common key
    // routine, 3 the thrown key, 7 the last star).
    s32 StateRoutine(u32 cell);
    s32 StepDrop();
    s32 StepThrownToSpot();
    s32 StepLastStar();

    // The lying key's spin of the next frame: down by 256 while above 1024,
    // 1024 when it is 0.
    static s16 NextSpin(s16 spin);
    // Variant 3's landing point for a player at `player`: x 300.0 short of
    // the player's unless the player is past -500.0, z mirrored and pushed
    // at least 200.0 away from 0; the height 100.0.
    static Vec3 ThrowTarget(const Vec3& player);
    // The flight to `to` in 30 frames through a top `height` above the key.
    void LaunchToward(const Vec3* to, fx32 height);
    void PickUp(Player* player);
    void CollectStar(Player* player);
    void UpdateMatrices();

    // The shared steps of the routines.
    void Freeze();
    void Unfreeze();
    void TakeCamera();
    void GiveCameraBack();
    void LookAt(const Vec3& point);
    void SetCylinderOn(bool on);
    // The player whose touch carries the pick-up bit this frame, or null.
    Player* Toucher() const;
    // The phase-3 sparkles' point (the model's first node, raised by its
    // data's fourth word).
    Vec3 PickupSparklePoint();
    bool IsStar() const { return variant == kKeyLastStarVariant; }
};

// The game's key words (the console image's): the new-key byte a pick-up
// sets when its save bit was clear, and the key-landed byte variant 3 sets
// when it lands.
struct KeyGameWords {
    u8 newKey;
    u8 keyLanded;
};
KeyGameWords& key_game_words();

// ov089's static initialiser: the routine records copied into the routine
// table (cell v takes record v), then ov089_check_routines.
void ov089_static_init();
// ov089's once block (see the header); the seat builder's prelude. The
// module's layout check and relink ran before, in the actor overlays' mount.
inline constexpr auto ov089_unit_init = &Module<89, false, &ov089_static_init>::set_up;
// The module's static initialiser's file references (the key's row's module
// data, which the module's mount makes too).
using Ov089Data = RowModuleData<NoModule, FileList<kOv089Files>>;
// The overlay's set-up at its mount: the key module's files, its routine
// records copied and checked.
struct Ov089_module : ModuleWithData<89, Ov089Data, ov089_unit_init> {};
// The guard of the two tail cells over the routine table (ten cells): a
// tail cell holding a word aborts with "FATAL: ov089 tail cell cec[%u] ...";
// then each gets its trap.
void ov089_tail_guard(StateMemberFn* cells);
// The trap of tail cell 8 or 9: "UNHOSTED: data_ov089_02132cec[%u] is past
// the eight cells ..." then abort.
[[noreturn]] void ov089_tail_cell_trap(u32 cell);
// The check of the eight routine cells against the cartridge's words:
// "FATAL: ov089 state %s: ..." and abort on a cell that is not the
// cartridge's; else each gets its host entry. False (one line) when the
// build's tables give none.
bool ov089_check_routines();

// The key's state table: one cell per variant, the module's routine table
// once its once block checked and seated it (the image's cells), else the
// host's own rows of the same routines.
inline constexpr char kKeyStateTable[] = "Key";
void key_state_seat(StateTable<StateMemberFn>& table);

struct Key_row : UnitRow {
    using cls = Key;
    static constexpr UnitId ids[] = {{kProfileKeyActor, "KEY", true}, {kProfileLastStar, "LAST_STAR", false}};
    using base = EnemyRoot;
    using members = Members<&Key::model, &Key::second, &Key::shadow, &Key::cylinder, &Key::checker>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov089";
    static constexpr char probe_name[] = "KEY";
    static constexpr auto probe_model = &Key::model;
    using module_data = Ov089Data;
    using prelude = Calls<ov089_unit_init>;
    using states = States<OneFunction<&Key::variant>, StateMemberFn, kKeyVariants, kKeyStateTable,
                          SeatWith<&key_state_seat>, Also<&CheckEnemyDeathStates>>;
    using own = OwnSlots<MainSlots<Key>, ProbedRender<&Key::Render>, Own<slot::OnTurnIntoEgg, &Key::OnTurnIntoEgg>>;
};
