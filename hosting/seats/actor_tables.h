// The shared actor tables of the game's image and their builders, and the order
// in which the first level bring-up runs every seat filler.
//
// Four kinds of seat:
// - image seat: the cartridge's own table in the game's image; the game data
//   leaves console addresses in it and its filler overwrites them; the game's
//   constructors store its address in their objects (the default actor table,
//   the shared dBgActor_c base table, the Player's, the overlay-2 tables);
// - host seat: a table in the host's zero-initialised static storage, written
//   only by its filler; the class's host factory stores its address in the
//   object after the base constructor and before the members
//   (hosting/units/hosting_unit.h);
// - preset seat: a table whose words hold host entries from the start (the
//   ArrowSignRight table, the two abstract-class tables, preset_tables.h); a
//   filler may still overwrite some of them;
// - copied seat: a derived class's table that starts as a copy of its base's
//   seat and is then partly overwritten (the moving collision mesh).
// A seat is built in this order: every word a trap (unless the next steps write
// them all), a base-slot template, then the class's own words (0, 3, 6, 9, 12,
// 16, 17 and the class's slots 18-31). Seats are built once per process and
// never torn down; an image seat stays seated across level changes and is
// copied, seated, by savestates. State: the once flags of the shared base table
// and of base_tables_init (process-wide, game thread); the tables themselves are
// the image's.
#pragma once

#include <span>

#include "hosting/seats/slots.h"

// The default actor table (image seat, 31 words): base_table_dispatch_trap in
// every word, the actor template, slot 12 empty, 16 the census wrapper that
// destroys the object as a dEnemyBase_c, 17 that destruction and the free.
void seat_default_actor_table();
// The shared dBgActor_c base table (image seat, 32 words), once per process:
// base_table_dispatch_trap in every word, the actor template, slot 12 empty,
// 16 dbgactor_base_dtor_trap, 31 the dBgActor_c slot-31 entry.
void seat_shared_actor_base_tables();
// The shared base table, then its slots 16 and 17 destroy: the dBgActor_c census
// wrapper and deleting destructor.
void seat_dbgactor_base_slots();
// Once per process (its twin static initialiser calls it too): dCapEnemy_c's
// table (its row: the default template, 0, 3, 6, 9 return 1; 16 and 17 its
// destructors) and the four overlay-2 abstract base tables. The
// daObjPushblock_c seat, the fifth table of overlay 2, is its hosting row's,
// whose builder runs this first.
void base_tables_init();

// The image table of overlay 2's abstract base k (0-3; null: the game data
// gives none), and the seats of the four, in order: their rows
// (hosting/units/unit_abstract_base.h) keep a base_slot_trap in each main
// slot whose cartridge word is zero.
BgActorSeat* ov002_abstract_base_table(int k);
void ov002_abstract_bases_seat();

// The seat fillers and checks of the first level bring-up of the process, in
// their order: the moving mesh table, the collision world table, the collision
// shapes, the heap size slots, the dBgActor_c base slots, the default actor
// table, the expanding heap table; the Bird state mount when `bird_states` (the
// chosen level's descriptor flag); the actor overlays; the process-list heads,
// host-pointer and camera layout checks ("  [cam] LAYOUT CHECK FAILED" and on);
// the camera seat and its gated form; the actor registry (which runs every
// row's filler); the model tables; the process base destructor slots; the solid
// heap table; the hosted scene classes. Later bring-ups skip it (the level boot
// runs it once).
void level_seats_fill(bool bird_states);
