// Stand-ins for the parts of the 3D engine not built yet: the texture upload
// copies nothing.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/models/model_services.h"
#include "seams/weak.h"
#include "src/particle/particle_services.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/scenes/scenes_services.h"

WEAK void texture_upload_window_copy(void*, u32, u32) {}

