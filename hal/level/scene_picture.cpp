// The picture a scene run renders into: the host picture the level path draws
// into as well, so that a run that hands over to the level keeps one picture.
#include "hal/level/scene_boot.h"
#include "host/frame/world/world_render.h"

void* scene_picture() { return host_picture(); }
