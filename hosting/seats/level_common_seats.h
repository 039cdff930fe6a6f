// What the level-common actor classes' rows share: the CommonModel table
// seat, the classes' one-time state checks, the probed bodies their rows name,
// the item-tag state-cell mount and the spawn watch. The classes themselves
// (signs, the camera tag, the cannon hatch, the cap, coins, the exclamation
// switch, the healing heart, the invisible pole and secret, the item tags, the
// rolling iron ball, seesaws, shutters, warp pipes, the warp and the water
// bomb) are one row each in their headers (home LevelCommon: the level-common
// base-slot set with slot 12 empty, then the class's own words).
//
// Start: the registry install at the first level bring-up. Stop: the tables
// live for the process. Hooks no register. State: the once flags, the probes'
// per-object tables (64 entries each) and the switches (VORNAX_ACTOR_PROBE,
// VORNAX_CAMTAG_PROBE, VORNAX_CAP_PROBE, VORNAX_TAG_PROBE, VORNAX_SPAWN_ACTOR,
// each read once) are host statics on the game thread.
#pragma once

#include "hosting/seats/slots.h"

// The CommonModel table (three words), seated by the coin seat and the common
// objects.
SmallSeat<3>& CommonModel_seat();
void seat_CommonModel();

// The one-time state check of the cap, run by its row before a seat's first
// fill.
void cap_state_check_once();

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

// The spawn watch (VORNAX_SPAWN_ACTOR, then VORNAX_ACTOR_WATCH, which names
// ids to watch without spawning them): on its first call and every 60th, one
// "[watch]" line with the count of live actors of each watched id (at most 16
// in all) and the first one's place. `tick` is the game tick number.
void spawn_watch(int tick);
// The watched ids, parsed from a value (at most 16; an entry without a
// readable id ends the list).
int spawn_watch_parse(const char* value, u32 ids[16]);
