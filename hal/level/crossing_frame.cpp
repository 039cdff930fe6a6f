// The crossing frame routine that main installs: one frame of the game while
// the Stage is away.
#include "hal/level/level_boot.h"
#include "hal/level/level_mount.h"

void level_crossing_frame_install(int (*frame)(int)) { level_mount_registry().crossing_frame = frame; }
