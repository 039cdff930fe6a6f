// Stand-ins for the write watchpoints until they are built: nothing is armed,
// and there is no record to watch.

#include "diag/watch/watch.h"
#include "seams/weak.h"
#include "src/game_services.h"

WEAK void watch_arm(void*, int) {}
WEAK void* watch_record_head() { return nullptr; }
WEAK void* watch_record_mcc() { return nullptr; }
WEAK void* watch_record_tracker() { return nullptr; }
