// The counting copies of the minigame base's slots 1 (BeforeInitResources)
// and 7 (BeforeBehavior) that the seated classes using them take in place of
// the base's own entries (the curling minigame, the dual-screen 3D base):
// each runs the base's slot body with its steps and counts around it. The
// copy of slot 1 counts its entries; the copy of slot 7 counts its entries,
// its refusals (slot 7 returned 0) and each run with the pause panel open,
// before the body and after it.
//
// State: host counters, zero at start and only counted up, for the at-exit
// summaries. Game thread only.
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;

bool mg_counting_before_init_resources(dScMgBase_c* self);
bool mg_counting_before_behavior(dScMgBase_c* self);

struct MgCountingSlots {
    u32 slot1_entries;
    u32 slot7_entries;
    u32 slot7_refusals;
    u32 panel_open_before;  // slot 7 entered with the pause panel open
    u32 panel_open_after;   // slot 7 left with the pause panel open
};
MgCountingSlots mg_counting_slots();
