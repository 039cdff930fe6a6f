// The Stage's own teardown by its C entry, as the seat's slot 3 calls it. (A
// unit of its own, so that the seat's tests can stand in for it.)
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"

s32 Stage_CleanupResources(Stage* stage) { return stage->CleanupResources(); }
