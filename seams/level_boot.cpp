// Stand-ins for the level boot's words that have no home yet: the 204-byte block of level
// globals before the entrance-table words and the word beside it, which the
// savestate hooks keep, are none (this port keeps those globals in bands of
// its own layout, which a savestate carries whole); the world's Y bounds are
// unknown; the level's point table (which published kind holds the 8-byte
// points is not given) is none; and the current level byte.

#include "hal/level/level_boot.h"
#include "hal/savestate/savestate_services.h"
#include "hal/level/level_diagnostics_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"


// No level globals block.
WEAK u8* level_globals_block() { return nullptr; }
WEAK u32* level_globals_word() { return nullptr; }

// The level publishes no point table.
WEAK const u8* level_point_table() { return nullptr; }
WEAK u32 level_point_count() { return 0; }

