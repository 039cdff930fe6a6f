// The level model's opaque pass as the host's world render runs it before the
// shadow volumes (when the Stage did not render this frame). (A unit of its
// own, so that tests can stand in for it.)
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"

void Stage_RenderLevelOpaque(Stage* stage) { stage->RenderLevelOpaque(); }
