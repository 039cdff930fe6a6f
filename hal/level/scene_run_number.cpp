// The scene a scene run runs, as the performance sample and the frame-timing
// record name it: the run's scene number (-1 on the level path).
#include "hal/level/scene_boot.h"
#include "host/frame/stats/stats_services.h"

int scene_run_number() { return scene_index_from_env(); }
