// What the minigame hosting needs of the minigame games themselves, whose
// owners provide the bodies (until a game is built, the idle members of its
// unbuilt row do, mg_game_members.cpp; the overlay's static constructors stand
// in seams/): the host bodies behind the counted state-table cells, the static
// constructors of the games' overlay and the games' table checks, which the
// overlay mount runs in its fixed order.
#pragma once

#include "hosting/types.h"

// The host body of one counted state: the adjusted object and, for tables of
// per-record states, the record index.
using Seat4Body = void (*)(void* object, s32 record);
// The bodies of a class's counted states, in census order (one per cell of
// its tables); a null array or entry: the state has no body in this build.
const Seat4Body* seat4_bodies_dScMgBomroom_c();
const Seat4Body* seat4_bodies_dScMgCoin_c();
const Seat4Body* seat4_bodies_dScMgCurling_c();
const Seat4Body* seat4_bodies_dScMgCurling2_c();
const Seat4Body* seat4_bodies_dScMg3DEsp_c();
const Seat4Body* seat4_bodies_dScMgGarro_c();
const Seat4Body* seat4_bodies_dScMgMemory1_c();
const Seat4Body* seat4_bodies_dScMgMemory2_c();
const Seat4Body* seat4_bodies_dScMgSnowball_c();

// Static constructor `index` (0-30) of the games' overlay, in run order; the
// mount runs each once (the twelfth, index 11, is empty and not called).
void mg_games_static_constructor(u32 index);

// The games' table checks, in the mount's order after the framework's. A check
// whose class has counted tables runs the class's seat4 registration first.
void mg_check_panel_tables();
void mg_check_sound_tables();
void mg_check_bomroom_tables();
void mg_check_garro_tables();
void mg_check_pallow_tables();
void mg_check_coin_tables();
void mg_check_esp3d_state_tables();
void mg_check_pachinko2_tables();
void mg_check_memory_tables();
void mg_check_memory2_tables();
void mg_check_card_model_pair();
void mg_check_memory2_record_pairs();
void mg_check_pachinko_tables();
void mg_check_cup_tables();
void mg_check_curling2_tables();
void mg_check_slot3_tables();
void mg_check_bsc_tables();
void mg_check_curling_tables();
void mg_check_snowball_tables();
void mg_check_trampoline2_source_pairs();
void mg_check_card_set_pair();
void mg_check_jump2_pairs();
void mg_check_jump_pairs();
void mg_check_trampoline2_pairs();
void mg_check_esp3d_pairs();
void mg_check_jump_records();
