// Stand-ins for the player table until it is hosted: its pointer word and the
// Player's binding word the savestate census reads.

#include "seams/weak.h"
#include "hal/savestate/savestate_services.h"

// The player table is not in the image yet: no player pointer to read, and no
// binding word.
WEAK u32* data_0209f394() { return nullptr; }
WEAK u32 player_binding_word(const void*) { return 0; }
