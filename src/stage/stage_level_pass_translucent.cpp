// The level model's translucent pass as the host's world render runs it after
// the shadow volumes. (A unit of its own, so that tests can stand in for it.)
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"

void Stage_RenderLevelTranslucent(Stage* stage) { stage->RenderLevelTranslucent(); }
