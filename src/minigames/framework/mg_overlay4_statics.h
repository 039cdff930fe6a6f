// The framework module's four static constructors, run in this order by the
// minigame overlay mount the first time a minigame scene is filled in a
// process (and once only):
//   1. the graph-callback object (its table, target 0); the 64 effect records
//      of 32 bytes, their destruction registered; the effect update and draw
//      tables copied from the cartridge's source pairs;
//   2. __sinit_ov004_020b955c: the three message slots of 308 bytes, each
//      constructed free (kind 29), their destruction registered; the 29
//      default sprite-list words; the message animation init, update and draw
//      tables copied from their source pairs, the null pair elsewhere;
//   3. the card minigames' 20 effect records of 36 bytes (nothing to do);
//   4. the settings icons' seventeen hit sizes, each registered with a
//      destruction that does nothing.
// The places and the cartridge's values come from the build tables; a build
// whose tables give none of a part fills nothing of it and says so once.
//
// Start: the minigame overlay mount. Stop: the registered destructions run at
// exit on the game's destruction chain. State: the module's data, and the
// once word and the chain's nodes in an image band.
#pragma once

#include "hosting/types.h"

// Kind of a free message slot, and where a slot keeps its kind.
inline constexpr u32 kMgMessageFree = 29, kMgMessageKindOffset = 32, kMgMessageBytes = 308;
inline constexpr u32 kMgMessageSlots = 3, kMgEffectRecords = 64, kMgHitSizes = 17;

// The four in order; the number that ran (4 the first time, 0 after).
u32 mg_overlay4_static_constructors();

void mg_overlay4_construct_effects();
void __sinit_ov004_020b955c();
void mg_overlay4_construct_card_records();
void mg_overlay4_construct_hit_sizes();
