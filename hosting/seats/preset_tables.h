// Preset seats: tables whose words hold host entries from the start, before any
// filler runs.
//
// - The ArrowSignRight table (32 words): its own InitResources, CleanupResources,
//   Behavior and Render, fBase_c's bodies in 2, 4, 5, 7 and 10, 1 from 1 and 15,
//   0 from 12, empty 8 and 11, and arrow_sign_slot_trap in 13, 14 and 16-31. The
//   level-common ArrowSignRight seat later rewrites all 32 words.
// - The replacements of the two abstract classes' tables ("_ZTV13daObjMaruta_c",
//   "_ZTV16daObjFallBlock_c"), in the dBgActor_c slot order: every slot the
//   cartridge leaves null, and 13 and 14, hold a trap that names the table and
//   hands the actor to the quarantine; 16 and 17 hold host destructors that
//   unwind the object; the rest are the level-common actor defaults.
//   daObjMaruta_c: traps in 0, 3, 6 ("null") and 13, 14 ("unhosted"); 9 the
//   shared actor render (Bird::Render); 12 empty; 27 its own; 31 the
//   dBgActor_c default. daObjFallBlock_c: traps in 0, 3, 13, 14; its own 6, 9,
//   27 and 31; 12 empty.
// The tables are filled by the first use of their accessor, so any object that
// names them finds them complete; nothing seats them later.
#pragma once

#include "hosting/seats/slots.h"

BgActorSeat& arrow_sign_right_table();
BgActorSeat& maruta_replacement_table();
BgActorSeat& fall_block_replacement_table();
