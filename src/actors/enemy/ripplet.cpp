// The water enemies' shared state change, idle while the family is not built:
// no water enemy exists, so a change runs nothing and answers 1 (done).
#include "src/actors/enemy/ripplet.h"

#include "hosting/entries/entries_services.h"

u32 RippletFamily_SetStateAndEnter(void*, u32) { return unbuilt_member<Ripplet_row, "FamilySetStateAndEnter">(1u); }
