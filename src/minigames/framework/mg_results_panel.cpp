// What the results probes ask of the live minigame's results panel, idle while
// the pause panel is not built (mg_unbuilt_rows.h): nothing is dispatched or
// watched.
#include "src/minigames/framework/mg_results_probes.h"
#include "src/minigames/framework/mg_unbuilt_rows.h"

void mg_results_probe_dispatch(int, u32) { unbuilt_member<MgPausePanel_row, "ProbeDispatch">(); }
void mg_results_watch_line(int, int, u32) { unbuilt_member<MgPausePanel_row, "WatchLine">(); }
