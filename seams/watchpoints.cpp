// Stand-ins for the records the write watchpoints watch until the game's data
// is built: there is no record to watch.

#include "seams/weak.h"
#include "src/game_services.h"

WEAK void* watch_record_head() { return nullptr; }
WEAK void* watch_record_mcc() { return nullptr; }
WEAK void* watch_record_tracker() { return nullptr; }
