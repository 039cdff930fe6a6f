// What the seats' probes read of the level-common actor classes (each class's
// model). The classes not built yet (the seesaw, the shutter) are rows marked
// unbuilt (src/framework/level_common_rows.h).
#pragma once

#include "hosting/seats/common_actor_entries.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct Model;
struct Player;
struct ArrowSignRight;
struct daObjCannonShutter_c;
struct daObjPelloCap_c;
struct Coin;
struct ExclamationSwitch;
struct daBar_c;
struct daSCoin_c;
struct BrickBlock;
struct RollingIronBall;
struct WarpPipe;
struct daWarpkun_c;
struct WaterBomb;

// ARROW_SIGN_LEFT, ARROW_SIGN_RIGHT (renders through Bird::Render; its slots
// are ArrowSignRight's own, src/framework/arrow_sign.h)
Model* model_member(ArrowSignRight* self);
// CAMERA_TAG (image table; destroyed as a plain actor)
// CANNON_HATCH (a dBgActor_c; destroyed as one)
Model* model_member(daObjCannonShutter_c* self);
// COIN, RED_COIN, BLUE_COIN (drawn through Coin_Render, render_entries.h)
// EXCLAMATION_SWITCH (a dBgActor_c; destroyed as one)
Model* model_member(ExclamationSwitch* self);
// RED_FLAME, BLUE_FLAME
struct daObjFire_c;
// INVISIBLE_POLE, INVISIBLE_SECRET, WARP (image tables)
// MEGA_MUSHROOM_BLOCK_TAG, SILVER_STAR_BLOCK_TAG
// The tag's four state functions (cell i runs function i).
// The tag's four state cells: the game data's (item_tag.states, the
// cartridge's addresses until item_tag_state_mount), else host cells holding
// the bodies.
StateMemberFn* item_tag_state_cells();
// What the tag probe reads: whether the tag is attached (its attach flag set
// and its detach byte clear), the state cell it runs, a block's attached-tag
// pointer, and the block's kill routine (daObjBlockL_c::Kill).
bool brick_block_tag_attached(const BrickBlock* tag);
u32 brick_block_tag_cell(const BrickBlock* tag);
void* block_attached_tag(void* block);
void daObjBlockL_c_Kill(void* block);
// SEESAW_* (a dBgActor_c; renders through Bird::Render)
// SHUTTER_GRN and WARP_PIPE, ROCK_TRIANGLE, CG_STAIRS, ROPE_BARRIER (dBgActor_c;
// render through Bird::Render)
Model* model_member(WarpPipe* self);
// WATER_BOMB
Model* model_member(WaterBomb* self);

// The one-time state check before the cap seat: it replaces the cartridge
// addresses with host bodies, or stops with its "FATAL:" line.
void cap_state_check();

// What the coin probe reads of a coin's near model: the model, its file and
// its pool, and its matrix's translation.
struct CoinModelView {
    const void* model;
    const void* file;
    const void* pool;
    s32 translation[3];
};
CoinModelView coin_model_view(Coin* coin);

// What the cap probes read of the cap manager (each character's icon list:
// its state, its versus choice and its show byte) and of a cap.
struct CapManagerBytes {
    u8 state628[3], busy62c[3], count630[3];
};
CapManagerBytes cap_manager_bytes();
struct CapView {
    u32 uid;
    s32 pos[3];  // whole units
    s8 area;
    u8 type, model, unk_400, unk_3ff, flags3eb;
    s32 scale_x;  // 20.12
    u32 other_owner, hit_flags, vuln_flags;
};
CapView cap_view(daObjPelloCap_c* cap);
