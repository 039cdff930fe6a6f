// Stand-ins for the versus state-hash detector until it is built: its frame
// counter is a host static the rollback ring reads and sets back.

#include "hal/rollback/rollback_services.h"
#include "seams/weak.h"

namespace {
u32 g_frame = 0;
}

WEAK u32 state_hash_frame_get() { return g_frame; }
WEAK void state_hash_frame_set(u32 frame) { g_frame = frame; }
