// Stand-ins for the first courses' actors until they are built: no actor of
// theirs exists, so a state change runs nothing and answers 1 (done).

#include "hosting/entries/entries_services.h"
#include "seams/weak.h"

WEAK u32 Actor_SetStateAndEnter(void*, u32) { return 1; }
