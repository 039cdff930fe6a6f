// The minigame menu's seats: its seven counted slots (init, cleanup,
// behaviour, render, the pending destroy that runs nothing, the destructor
// with the slot-16 census, the deleting destructor), the create function and
// the at-exit summary of a scene run of the menu. State: the counters and the
// summary's once flag, host statics (one menu at a time). Game thread.
#pragma once

#include "hosting/types.h"

struct fBase_c;

struct MgMenuSlotCounts {
    u32 init, cleanup, behavior, render, pending_destroy, d2, d0;
};
const MgMenuSlotCounts& mg_menu_slot_counts();

// The menu's object from the game heap on its 18-slot table, flags | 0x05;
// null without a table or room.
fBase_c* dScMiniGm_c_factory();
// The summary's three "[mgm]" lines (standard output, flushed).
void mg_menu_exit_summary();
// Registers the summary at exit, once, in a scene run of the menu.
void mg_menu_summary_register();
bool mg_menu_summary_registered();
