// Stand-ins for the versus mode until it exists: the match flow's match-end
// block has no words for the rollback ring.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"
#include "src/versus/vs_mode.h"
#include "hal/rollback/rollback_services.h"

WEAK int match_end_block_words() { return 0; }
WEAK void match_end_block_get(u32*) {}
WEAK void match_end_block_set(const u32*) {}
