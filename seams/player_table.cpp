// Stand-in for the player table until it is hosted: no versus character is
// chosen.

#include "seams/weak.h"
#include "hal/savestate/savestate_services.h"
#include "src/framework/soft_reset.h"

// The player table is not in the image yet: no player pointer to read, and no
// binding word.
WEAK u32* data_0209f394() { return nullptr; }
WEAK u32 player_binding_word(const void*) { return 0; }
