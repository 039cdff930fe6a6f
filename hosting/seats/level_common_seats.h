// The seats of the level-common actor classes: signs, the camera tag, the
// cannon hatch, the cap, coins, the exclamation switch, the healing heart, the
// invisible pole and secret, the item tags, the rolling iron ball, seesaws,
// shutters, warp pipes, the warp and the water bomb; the CommonModel table
// seat, the item-tag state-cell mount and the spawn watch.
//
// Every filler is the seat builder of the class's hosting row (hosting/units,
// the rows in src/framework/level_common_seats.cpp, home LevelCommon): the
// level-common base-slot set (base_templates.h) with slot 12 empty, then the
// class's own words. The actor registry runs a class's filler for every row
// that names it; the state checks and the item-tag mount run once each. Host
// seats live in zero-initialised host storage (<Class>_seat()); image seats
// are the game's own tables (the camera tag's, the invisible pole's and
// secret's and the warp's, by key), else the unit's own.
//
// Start: the registry install at the first level bring-up. Stop: the tables
// live for the process. Hooks no register. State: the once flags, the probes'
// per-object tables (64 entries each) and the switches (VORNAX_ACTOR_PROBE,
// VORNAX_CAMTAG_PROBE, VORNAX_CAP_PROBE, VORNAX_TAG_PROBE, VORNAX_SPAWN_ACTOR,
// each read once) are host statics on the game thread.
#pragma once

#include "hosting/seats/slots.h"

// ARROW_SIGN_LEFT (299), ARROW_SIGN_RIGHT (300): the preset ArrowSignRight table.
void seat_ArrowSignRight();
// CAMERA_TAG (333).
void seat_daCamTag_c();
// CANNON_HATCH (14).
void seat_daObjCannonShutter_c();
BgActorSeat& daObjCannonShutter_c_seat();
// CAP (269).
void seat_daObjPelloCap_c();
ActorSeat& daObjPelloCap_c_seat();
// COIN (288), RED_COIN (289), BLUE_COIN (290).
void seat_Coin();
ActorSeat& Coin_seat();
// EXCLAMATION_SWITCH (11).
void seat_ExclamationSwitch();
BgActorSeat& ExclamationSwitch_seat();
// INVISIBLE_POLE (287).
void seat_daBar_c();
// INVISIBLE_SECRET (329).
void seat_daSCoin_c();
// MEGA_MUSHROOM_BLOCK_TAG (322), SILVER_STAR_BLOCK_TAG (324).
void seat_BrickBlock();
ActorSeat& BrickBlock_seat();
// ROLLING_IRON_BALL (220).
void seat_RollingIronBall();
ActorSeat& RollingIronBall_seat();
// SEESAW_GRN (39), SEESAW_VD1 (133), SEESAW_VD3_PLANK (149), SEESAW_VD3_ZIGZAG
// (150), SEESAW_VD2 (143), SEESAW_SCV (28), SEESAW_ARC (128).
void seat_Seesaw();
BgActorSeat& Seesaw_seat();
// SHUTTER_GRN (40).
void seat_Shutter();
BgActorSeat& Shutter_seat();
// WARP_PIPE (298), ROCK_TRIANGLE (59), CG_STAIRS (340), ROPE_BARRIER (341).
void seat_WarpPipe();
BgActorSeat& WarpPipe_seat();
// WARP (347).
void seat_daWarpkun_c();
// WATER_BOMB (208).
void seat_WaterBomb();
ActorSeat& WaterBomb_seat();

// The CommonModel table (three words), seated by the coin seat and the common
// objects.
SmallSeat<3>& CommonModel_seat();
void seat_CommonModel();

// The one-time state checks of the coin, the cap and the exclamation switch,
// run by their rows before a seat's first fill.
void coin_state_check_once();
void cap_state_check_once();
void switch_state_check_once();

// The probed bodies of the rows that report to the actor, camera-tag, tag and
// cap probes: each reports when its switch is on, then runs the class's own.
s32 coin_probed_render(void* self);
s32 camera_tag_probed_behavior(void* self);
s32 item_tag_probed_behavior(void* self);
s32 cap_probed_behavior(void* self);
s32 cap_probed_render(void* self);

// The item tag's four state cells: a cell holding its host body passes, one
// holding the cartridge's address with no adjustment gets the host body,
// anything else is fatal. Runs once.
void item_tag_state_mount();
// The cartridge address of cell i and its host body's word.
u32 item_tag_cell_address(int cell);
u32 item_tag_cell_body(int cell);

// The spawn watch (VORNAX_SPAWN_ACTOR): on its first call and every 60th, one
// "[watch]" line with the count of live actors of each watched id. `tick` is
// the game tick number.
void spawn_watch(int tick);
// The watched ids, parsed from a value (at most 16; an entry without a
// readable id ends the list).
int spawn_watch_parse(const char* value, u32 ids[16]);
