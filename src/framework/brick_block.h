// The brick blocks (daObjBlockL_c): actors 15 "BRICK_BLOCK", 16
// "BIG_BRICK_BLOCK", 17 "BLACK_BRICK_BLOCK", 19 "BRICK_BLOCK_SWITCH_ACTIVATED"
// and 46 "FORTRESS_TOWER_WALL". A dBgActor_c whose variant byte (0 for 15, 16
// and 19, 1 for 17, 2 for 46) picks one row of model file, collision file and
// CLPS table from the game's three-row file table; beside it a star-slot byte,
// the switch number and switch-state bytes, and for id 19 its partner switch.
//
// One class for the five ids. The class registry names a single factory (the
// BLACK_BRICK_BLOCK one) for 15, 16 and 17 and seats its objects on the
// BLACK_BRICK_BLOCK seat; the per-id rules below (variant, star slot, switch,
// partner) are what that seat's bodies do with the object they are given. Ids
// 19 and 46 behave by the same rules, so they take the same factory and seat:
// one object shape and one seat for every id whose bodies are these.
//
// Start: the factory (daObjBlockL_c_Create) builds the object on the game heap
// and binds the BLACK_BRICK_BLOCK seat; InitResources loads the variant's files
// and sets the model and the moving mesh up. Stop: CleanupResources unregisters
// the mesh and releases both files; the seat's destructor destroys the
// dBgActor_c members. State: the actor's own fields; the file table is game
// data. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "hal/cartridge/load_file.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct Player;
struct Model;

struct daObjBlockL_c : dBgActor_c {
    u8 variant;       // 0 brick, 1 black brick, 2 fortress tower wall
    u8 starSlot;      // the star's entry in the 12-entry slot table (255 none)
    u8 star;          // id 17: the star it holds (0 none)
    u8 switchNumber;  // id 19: the global flag bit it follows
    u8 switchState;   // the switch flag when the block was set up
    u8 switchLast;    // id 19: the switch flag kept from the last frame
    // id 19: set when the block is broken (it stays, hidden and without its
    // mesh, until its switch flag changes again).
    u8 hidden;
    // Which of the variant's files the block holds (bit 0 the model, bit 1 the
    // collision file): the clean-up gives back only these, so a block whose
    // set-up stopped half way never drops a reference another block holds.
    u8 filesHeld;
    // What the block holds: a red coin or an item tag (the coin and the tag
    // write it when they find the block; the break releases it).
    P32<dActor_c> contents;
    // id 19: the serial id of its partner switch (0 none). The partner is held
    // by id and looked up each frame, so a switch that leaves the level is
    // never read through a stale pointer.
    u32 partnerId;

    static s32 InitResources(daObjBlockL_c* block);
    static s32 Behavior(daObjBlockL_c* block);
    static s32 Render(daObjBlockL_c* block);
    static s32 CleanupResources(daObjBlockL_c* block);
    // The two reactions to an attack: kind 3 never breaks a block, a black
    // brick block breaks only to kind 2, the others to any other kind; in the
    // second a fortress tower wall first breaks unconditionally.
    static s32 OnAttackFirst(daObjBlockL_c* block, Player* attacker);
    static s32 OnAttackSecond(daObjBlockL_c* block, Player* attacker);
    // The giant character breaks any block, as it breaks whatever solid it
    // runs into; 0.
    static s32 OnHitByMegaChar(daObjBlockL_c* block, Player* giant);
    // Slot 31: the shared break (BreakBlock); 0.
    static s32 Virtual31(daObjBlockL_c* block);
    // The partner switch while it is live, else null.
    static dActor_c* Partner(daObjBlockL_c* block);
};
static_assert(sizeof(daObjBlockL_c) == sizeof(dBgActor_c) + 16);

// The factory of the five ids: the unit's object (its dBgActor_c members
// constructed, the BLACK_BRICK_BLOCK seat bound) with no star slot; null when
// the heap is full or the seat was never built.
fBase_c* daObjBlockL_c_Create();
// The variant of an actor id (0 for ids the class does not name).
u8 brick_block_variant(u16 profile_id);
// The model scale the big brick block is drawn with: the same model as the
// plain block, half as large again, as its mesh is (6144 against 4096).
const fx32* big_brick_block_scale();

// One row of the brick blocks' file table.
using BrickBlockFiles = BgActorFiles;

// ---- Game data ----

// The three rows (brick, black brick, fortress tower wall) of the brick
// blocks' file table (the game data's under brick_block.files), or null
// without them.
const BrickBlockFiles* brick_block_file_table();

// ---- Services of classes not built yet ----

// The shared break of the brick blocks (the actor spawn helpers; stand-in in
// seams/spawn_helpers.cpp): contents, effect, puff and sound, then the block is
// marked for destruction (id 19 only hides).
void BreakBlock(daObjBlockL_c* block);
// The player (stand-ins in seams/player.cpp): the kind of the attack that hit
// (0 punch 1, 1 punch 2, 2 kick, 3 crouch kick), and whether the player is in
// its one blocking state (Player::IsInBlockingState).
u8 player_attack_kind(const Player* attacker);
bool player_is_in_blocking_state(const Player* player);
// The exclamation switch (actor 11; stand-ins in seams/common_actors.cpp): its
// switch number (-1 for none), and its two timers, whose difference makes the
// switch-activated block blink while below 45.
int exclamation_switch_number(const dActor_c* sw);
void exclamation_switch_timers(const dActor_c* sw, s32* first, s32* second);

// The brick blocks: one factory for the five ids on the BLACK_BRICK_BLOCK
// table, a hub table of 32 slots built after the shared base table: its own
// 21, 22 and 24 (the first reaction to an attack), 23 (the second), 27 (the
// giant) and 31 (the shared break), slot 12 empty, the dBgActor_c census.
// BRICK_BLOCK and BIG_BRICK_BLOCK run no seat builder of their own and share
// the table; the switch-activated block and the fortress tower wall are the
// same class on the same table, and run its builder too so that the table is
// built whichever of the rows is registered first (the builder writes the
// same words each time).
struct daObjBlockL_c_row : UnitRow {
    using cls = daObjBlockL_c;
    static constexpr UnitId ids[] = {{15, "BRICK_BLOCK", false},
                                     {16, "BIG_BRICK_BLOCK", false},
                                     {17, "BLACK_BRICK_BLOCK", true},
                                     {19, "BRICK_BLOCK_SWITCH_ACTIVATED", true},
                                     {46, "FORTRESS_TOWER_WALL", true}};
    static constexpr TableHome home = TableHome::Hub;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLACK_BRICK_BLOCK";
    static constexpr auto census_target = &cshim_dBgActor_c_Dtor;
    static constexpr auto factory = &daObjBlockL_c_Create;
    using own = OwnSlots<MainSlots<daObjBlockL_c>,
                         ProbedRender<&daObjBlockL_c::Render, &model_member_of<dBgActor_c>>,
                         Empty<slot::OnPendingDestroy>, Own<slot::OnGroundPounded, &daObjBlockL_c::OnAttackFirst>,
                         Own<slot::OnAttacked1, &daObjBlockL_c::OnAttackFirst>,
                         Own<slot::OnAttacked2, &daObjBlockL_c::OnAttackSecond>,
                         Own<slot::OnKicked, &daObjBlockL_c::OnAttackFirst>,
                         Own<slot::OnHitByMegaChar, &daObjBlockL_c::OnHitByMegaChar>,
                         Own<slot::BgActorSlot31, &daObjBlockL_c::Virtual31>>;
};
