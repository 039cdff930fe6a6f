// The crazed crate's state change by entry, idle while the class is not built:
// no crate exists, so a change runs nothing and answers 1 (done).
#include "src/actors/common/crazed_crate.h"

#include "hosting/entries/entries_services.h"

u32 Actor_SetStateAndEnter(void*, u32) { return unbuilt_member<CrazedCrate_row, "SetStateAndEnter">(1u); }
