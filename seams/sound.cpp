// Stand-ins for the sound until it is built: nothing plays, the volume goes
// nowhere, and there is no status block for the layout proof to look at.

#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"

WEAK void audio_set_master_volume(int) {}
WEAK void snd_frame_drain() {}
WEAK const void* sound_status_block() { return nullptr; }
