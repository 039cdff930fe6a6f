// The water bomb (WaterBomb, actor 208 "WATER_BOMB"): the bouncing water
// balloon. An invisible dropper drops one on a player's head; a falling bomb
// bounces three times toward the closest player and bursts into five small
// fragments; the cannon fires bombs that fly straight. Touching one hurts.
//
// Parameter word: bits 0-3 the kind (0 dropper, 1 falling bomb, 2 fragment,
// 3 cannon shot).
//
// Start: the factory (the hosting row's, 972 bytes) and InitResources. Stop:
// CleanupResources gives back the files it took. State: the actor's own
// fields. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileWaterBomb = 208;
inline constexpr u32 kWaterBombFactorySize = 972;
inline constexpr u32 kWaterBombFragments = 5;

enum WaterBombKind : s32 { kWaterDropper = 0, kWaterFalling = 1, kWaterFragment = 2, kWaterShot = 3 };
enum WaterBombState : s32 { kWaterStateDropper = 0, kWaterStateFalling = 1, kWaterStateBounce = 2 };
inline constexpr u32 kWaterBombStates = 3;

struct WaterBomb : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    Model model;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    Vec3 start;
    u8 bounces;
    u8 filesHeld;  // host bookkeeping: bit 0 the bomb's file, 1 the fragment's
    u8 pad[2];
    s32 phase;  // 0 squash, 1 stretch, 2 rise
    fx32 squash;
    fx32 squashSpeed;
    s32 stateIndex;  // WaterBombState
    s32 kind;        // WaterBombKind
    u16 cooldown;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The states.
    void StateDropper();
    void StateFalling();
    void StateBounce();
    void BounceStart();
    // Five fragments, the sound, and the bomb marked for destruction.
    void Burst();

  private:
    void UpdateMatrices();
};
static_assert(sizeof(WaterBomb) <= kWaterBombFactorySize);

// Proves and seats the three state cells once (the module's cells under
// water_bomb.state_cells, each against the cartridge's own word under
// water_bomb.state_rom_words: "FATAL: WaterBomb state %u: ..." on a cell that
// is not the cartridge's, and abort); without both the class runs from host
// cells of the same shape.
void water_bomb_state_seat(StateTable<StateMemberFn>& table);
inline constexpr char kWaterBombStateTable[] = "WaterBomb";


struct WaterBomb_row : LevelCommonRow {
    using cls = WaterBomb;
    static constexpr UnitId ids[] = {{kProfileWaterBomb, "WATER_BOMB", true}};
    static constexpr u32 size = 972;
    using base = EnemyRoot;
    using members = Members<&WaterBomb::cylinder, &WaterBomb::checker, &WaterBomb::model, &WaterBomb::shadow>;
    using states = States<OneFunction<&WaterBomb::stateIndex>, StateMemberFn, kWaterBombStates, kWaterBombStateTable,
                          SeatWith<&water_bomb_state_seat>>;
    static constexpr char probe_name[] = "WATER_BOMB";
    using own = OwnSlots<MainSlots<WaterBomb>, ProbedRender<&WaterBomb::Render>>;
};
