// Stand-ins for the lineup's surface as the versus entry's seating reaches it,
// until the lineup seats it: no entry is seated and the step is never entered.

#include "seams/weak.h"
#include "src/versus/vs_entry_lineup_calls.h"

WEAK void* vs_lineup_surface_seat(bool, bool) { return nullptr; }
WEAK bool vs_lineup_surface_step_figures(u32*, void**) { return false; }
