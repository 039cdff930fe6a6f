// Stand-ins for the players' records as state sync reaches them, until the
// Player answers: no slot has a record, the tables are empty and nothing is
// changed.

#include "hal/online/sync_services.h"
#include "seams/weak.h"

WEAK bool sync_body_get(int, SyncBody*) { return false; }
WEAK void sync_body_put(int, const SyncBody&) {}
WEAK void sync_body_set_anim(int, int, u32, s32, u32) {}
WEAK int sync_body_anim_count() { return 0; }
WEAK int sync_body_state_count() { return 0; }
WEAK void sync_body_change_state(int, u32, bool) {}
WEAK void sync_body_swap_character(int, int) {}
WEAK int sync_body_contact_step(int) { return 0; }
