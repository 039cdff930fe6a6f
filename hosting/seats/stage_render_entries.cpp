// The two C entries main runs every frame on the Stage, before and after the
// shadow volumes: the level model's opaque pass and its translucent pass.
// (A unit of their own, so that a program that doubles the frame helpers does
// not take these in with them.)

#include "hosting/seats/stage_render_entries.h"
#include "hosting/seats/stage_services.h"

void stage_render_first(void* stage) { Stage_RenderLevelOpaque(static_cast<Stage*>(stage)); }
void stage_render_second(void* stage) { Stage_RenderLevelTranslucent(static_cast<Stage*>(stage)); }
