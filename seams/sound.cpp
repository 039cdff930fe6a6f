// Stand-ins for the sound until it is built: nothing plays, and the volume goes
// nowhere.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void audio_set_master_volume(int) {}
WEAK void snd_frame_drain() {}
