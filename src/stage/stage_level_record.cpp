// The game's current-level-record pointer is LVL_Overlay: the level boot sets
// it to the header it mounted. (A unit of its own, so that the level path's
// tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/stage/stage.h"

void current_level_record_set(void* record) { stage_level_header_take(static_cast<const LevelHeader*>(record)); }
